/*
 * Writes the installer variable file and tests names against the standard installer property
 * names. WriteInstallerVariableFile opens the target folder as a handle, checks that the effective
 * user owns it and strips group and other access. It then builds every record through
 * VariableFileText and creates the file by name inside that handle, so no later step goes back
 * through the path. IsInstallerPropertyName answers from a fixed name set and touches no file.
 */
#include "setup/installer/variable_file.h"

#include "platform/paths/native_files.h"
#include "platform/text/ansi_code_page.h"

#include <QFile>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

QString VariableFileText(const QString& text)
{
    QString out = text;
    // The pair "\r\n" is replaced before the lone characters, so "a\r\nb" becomes "a$NEWLINE$b";
    // replacing '\r' first would give "a$NEWLINE$$NEWLINE$b", two breaks where the text had one.
    out.replace(QLatin1String("\r\n"), QLatin1String("$NEWLINE$"));
    out.replace(QLatin1Char('\r'), QLatin1String("$NEWLINE$"));
    out.replace(QLatin1Char('\n'), QLatin1String("$NEWLINE$"));
    return out;
}

std::optional<QString> WriteInstallerVariableFile(const QString& folder, const QString& fileName,
                                                  const VariableRecords& records, QString* error)
{
    // The folder is reached from the machine root's handle when it lies below the root,
    // and everything after is done in its handle.
    QString why;
    const tarn::files::FileHandle dir = tarn::paths::OpenFolderAt(folder, tarn::files::MissingFolders::Make, &why);
    if (!dir) {
        *error = QStringLiteral("Cannot create the folder %1: %2").arg(folder, why);
        return std::nullopt;
    }
    struct stat st {};
    // The owner is compared with the effective user id, the account the new file will belong to; a
    // folder of another account is refused, not changed.
    if (::fstat(dir.get(), &st) != 0 || st.st_uid != ::geteuid()) {
        *error = QStringLiteral("The folder %1 is not a folder of this user").arg(folder);
        return std::nullopt;
    }
    // Any group or other bit is cleared and only the owner's bits are kept: 0755 becomes 0700,
    // while a folder already at 0700 needs no call.
    if ((st.st_mode & 077) != 0)
        ::fchmod(dir.get(), st.st_mode & 0700);
    // The name must be a single entry of the folder. An empty name, any slash and ".." are
    // refused, because openat would otherwise resolve them to another folder.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')) || fileName == QLatin1String("..")) {
        *error = QStringLiteral("Not a file name: %1").arg(fileName);
        return std::nullopt;
    }
    QByteArray content;
    for (const auto& [name, value] : records) {
        // Each record is three CRLF-ended lines: name "A" with value "x\ny" gives
        // "A\r\nx$NEWLINE$y\r\n$ex\r\n".
        const QString text = VariableFileText(name) + QStringLiteral("\r\n") + VariableFileText(value)
                             + QStringLiteral("\r\n$ex\r\n");
        // Records are encoded one at a time: when EncodeAnsiText gives no result, that record's
        // UTF-8 bytes are used instead, so one file can mix both encodings.
        content += tarn::text::EncodeAnsiText(text).value_or(text.toUtf8());
    }
    const QString path = folder + QLatin1Char('/') + fileName;
    const QByteArray name = QFile::encodeName(fileName);
    // A file left by an earlier run (or a link put in its place) is removed, never followed.
    ::unlinkat(dir.get(), name.constData(), 0);
    // O_EXCL with O_NOFOLLOW fails if anything, a link included, appeared at the name after the
    // unlink; the umask can only narrow 0600.
    const int fd = ::openat(dir.get(), name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        *error = QStringLiteral("Cannot create the installer variable file %1").arg(path);
        return std::nullopt;
    }
    qsizetype written = 0;
    // write may take fewer bytes than asked, so it repeats from the first unwritten byte; zero or
    // an error ends the loop and leaves written short.
    while (written < content.size()) {
        const ssize_t n = ::write(fd, content.constData() + written, size_t(content.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    // The file counts only when every byte went out and close reports no error; otherwise the
    // partial file is removed by name, so no truncated record set stays.
    const bool ok = written == content.size() && ::close(fd) == 0;
    if (!ok) {
        ::unlinkat(dir.get(), name.constData(), 0);
        *error = QStringLiteral("Cannot write the installer variable file %1").arg(path);
        return std::nullopt;
    }
    return path;
}

bool IsInstallerPropertyName(const QString& name)
{
    static const QSet<QString> names = [] {
        const char* const list =
            "ACTION ALLUSERS ARPAUTHORIZEDCDFPREFIX ARPCOMMENTS ARPCONTACT ARPINSTALLLOCATION ARPNOMODIFY "
            "ARPNOREMOVE ARPNOREPAIR ARPPRODUCTICON ARPREADME ARPSIZE ARPSYSTEMCOMPONENT ARPURLINFOABOUT "
            "ARPURLUPDATEINFO AVAILABLEFREEREG CCP_DRIVE DEFAULTUIFONT DISABLEADVTSHORTCUTS DISABLEMEDIA "
            "DISABLEROLLBACK EXECUTEACTION EXECUTEMODE FASTOEM INSTALLLEVEL LIMITUI LOGACTION MEDIAPACKAGEPATH "
            "MSINODISABLEMEDIA MSIENFORCEUPGRADECOMPONENTRULES PRIMARYFOLDER PRIVILEGED PROMPTROLLBACKCOST REBOOT "
            "REBOOTPROMPT ROOTDRIVE SEQUENCE SHORTFILENAMES TRANSFORMS TRANSFORMSATSOURCE TRANSFORMSSECURE DATE TIME "
            "ADDDEFAULT ADDLOCAL ADDSOURCE ADVERTISE COMPADDLOCAL COMPADDSOURCE FILEADDDEFAULT FILEADDLOCAL "
            "FILEADDSOURCE MSIPATCHREMOVE PATCH REINSTALL REINSTALLMODE REMOVE ALPHA BORDERSIDE BORDERTOP "
            "CAPTIONHEIGHT COLORBITS INTEL INTEL64 MSIAMD64 PHYSICALMEMORY SCREENX SCREENY TEXTHEIGHT VIRTUALMEMORY "
            "AFTERREBOOT COSTINGCOMPLETE INSTALLED MSICHECKCRCS MSIUIHIDECANCEL MSIUIPROGRESSONLY MSIUISOURCERESONLY "
            "NOCOMPANYNAME NOUSERNAME OUTOFDISKSPACE OUTOFNORBDISKSPACE PRESELECTED PRIMARYVOLUMEPATH "
            "PRIMARYVOLUMESPACEAVAILABLE PRIMARYVOLUMESPACEREMAINING PRIMARYVOLUMESPACEREQUIRED PRODUCTLANGUAGE "
            "REPLACEDINUSEFILES RESUME ROLLBACKDISABLED UILEVEL UPDATESTARTED UPGRADINGPRODUCTCODE VERSIONMSI "
            "ADMINPROPERTIES COMPANYNAME LOGONUSER MSIHIDDENPROPERTIES PIDKEY PRODUCTID USERLANGUAGEID USERNAME "
            "USERSID ADMINTOOLSFOLDER APPDATAFOLDER COMMONAPPDATAFOLDER COMMONFILES64FOLDER COMMONFILESFOLDER "
            "DESKTOPFOLDER FAVORITESFOLDER FONTSFOLDER LOCALAPPDATAFOLDER MYPICTURESFOLDER PERSONALFOLDER "
            "PROGRAMFILES64FOLDER PROGRAMFILESFOLDER PROGRAMMENUFOLDER SENDTOFOLDER STARTMENUFOLDER STARTUPFOLDER "
            "SYSTEM16FOLDER SYSTEM64FOLDER SYSTEMFOLDER TEMPFOLDER TEMPLATEFOLDER WINDOWSFOLDER WINDOWSVOLUME "
            "PATCHNEWPACKAGECODE PATCHNEWSUMMARYCOMMENTS PATCHNEWSUMMARYSUBJECT ARPHELPLINK ARPHELPTELEPHONE "
            "DISKPROMPT ISADMINPACKAGE LEFTUNIT MANUFACTURER MediaSourceDir MSIINSTANCEGUID MSINEWINSTANCE "
            "PIDTEMPLATE PRODUCTCODE PRODUCTNAME PRODUCTSTATE PRODUCTVERSION UPGRADECODE ADMINUSER COMPUTERNAME "
            "MSINTPRODUCTTYPE MSINTSUITEBACKOFFICE MSINTSUITEDATACENTER MSINTSUITEENTERPRISE MSINTSUITESMALLBUSINESS "
            "MSINTSUITESMALLBUSINESSRESTRICTED MSINTSUITEWEBSERVER MSINTSUITEPERSONAL MSINETASSEMBLYSUPPORT "
            "MSIWIN32ASSEMBLYSUPPORT OLEADVTSUPPORT REDIRECTEDDLLSUPPORT REMOTEADMINTS SERVICEPACKLEVEL "
            "SERVICEPACKLEVELMINOR SHAREDWINDOWS SHELLADVTSUPPORT SYSTEMLANGUAGEID TERMINALSERVER TTCSUPPORT "
            "VERSION9X VERSIONDATABASE VERSIONNT VERSIONNT64 WINDOWSBUILD ORIGINALDATABASE SourceDir SRCDIR "
            "CLEANUPUNINSTALLROLLBACK CLIENTPROCESSID CLIENTUILEVEL CURRENTDIRECTORY DATABASE SUPPORTDIR PACKAGECODE "
            "PACKAGECODECHANGING SOURCEDIRPRODUCT";
        QSet<QString> set;
        // Entries are stored upper-cased, and the queried name is upper-cased too, so mixed-case
        // entries such as MediaSourceDir match any spelling. An empty name matches nothing,
        // because split skips empty parts.
        for (const QString& n : QString::fromLatin1(list).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            set.insert(n.toUpper());
        return set;
    }();
    return names.contains(name.toUpper());
}

} // namespace tarn::setup
