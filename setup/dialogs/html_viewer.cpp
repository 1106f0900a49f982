#include "setup/dialogs/html_viewer.h"

#include "platform/files/file_handle.h"
#include "platform/paths/native_files.h"
#include "setup/dialogs/page_browser.h"
#include "setup/dialogs/pool_template.h"
#include "setup/engine/translations.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace tarn::setup::dialogs {

namespace {

// The clean form of a path inside the folder; empty when it lies outside or no file or
// folder stands there. Walked from the folder's handle (it may lie below a machine root
// that another account owns) without following any link: a link inside could lead out.
QString insideFolder(const QString& nativePath, const QString& folderNative)
{
    const QString folder = QDir::cleanPath(folderNative);
    const QString clean = QDir::cleanPath(nativePath);
    if (folder.isEmpty() || !clean.startsWith(folder + u'/'))
        return {};
    tarn::files::FileHandle at = tarn::paths::OpenFolderAt(folder, tarn::files::MissingFolders::Refuse, nullptr);
    const QStringList parts = clean.mid(folder.size() + 1).split(u'/');
    for (qsizetype i = 0; at && i + 1 < parts.size(); ++i)
        at = tarn::files::FileHandle(::openat(at.get(), QFile::encodeName(parts.at(i)).constData(),
                                              O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat entry {};
    if (!at || ::fstatat(at.get(), QFile::encodeName(parts.last()).constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0
        || !(S_ISREG(entry.st_mode) || S_ISDIR(entry.st_mode)))
        return {};
    return clean;
}

} // namespace

void LoadHtmlFile(PoolTemplate& form, DialogControl& viewer, const QString& nativeFile)
{
    auto* browser = static_cast<PageBrowser*>(viewer.widget());
    // Read through its folder's handle, only a regular file: the dialog folder may lie
    // below a machine root that another account owns.
    const std::optional<QByteArray> read = tarn::paths::ReadWholeFileAt(nativeFile, kAnsiTextFileSizeLimit, nullptr);
    if (!read)
        return;
    const QByteArray& page = *read;
    // Its pictures are read the same way, from the page's own folder.
    browser->SetPageFolder(QFileInfo(nativeFile).absolutePath());
    browser->setProperty("tarnPage", nativeFile);
    browser->setHtml(QString::fromLatin1(page));
    if (!browser->documentTitle().isEmpty())
        browser->setProperty("tarnTitle", browser->documentTitle());
    static const QRegularExpression refresh(
        QStringLiteral("<meta[^>]*http-equiv\\s*=\\s*[\"']?refresh[\"']?[^>]*content\\s*=\\s*[\"']\\s*(\\d+)\\s*;\\s*url\\s*=\\s*([^\"'>]*)"),
        QRegularExpression::CaseInsensitiveOption);
    const auto match = refresh.match(QString::fromLatin1(page));
    if (match.hasMatch()) {
        EventArgs args;
        args.delaySeconds = match.captured(1).toInt();
        args.link = match.captured(2).trimmed();
        form.fire(viewer, kOnMetaRefresh, args);
    }
}

LinkTarget ResolveLink(const QString& link, const QString& currentPageNative, const QString& dialogFolderNative)
{
    LinkTarget out;
    const QString upper = link.toUpper();
    if (upper.startsWith(QStringLiteral("HTTP:")) || upper.startsWith(QStringLiteral("HTTPS:"))) {
        out.kind = LinkTarget::Kind::WebAddress;
        out.target = link;
        return out;
    }
    if (upper.startsWith(QStringLiteral("MAILTO:"))) {
        out.kind = LinkTarget::Kind::MailAddress;
        out.target = link;
        return out;
    }
    const qsizetype colon = link.indexOf(u':');
    const bool fileLink = upper.contains(QStringLiteral("FILE:"));
    if (!(colon < 0 || colon <= 1 || fileLink))
        return out; // another scheme: not followed
    // Parameters after the first blank (or "?") are dropped: nothing is started.
    QString file = link.left(255);
    qsizetype cut = file.indexOf(u' ');
    if (cut < 0)
        cut = file.indexOf(u'?');
    if (cut >= 0)
        file = file.left(cut);
    if (fileLink)
        file = QUrl(file).toLocalFile();
    file = QUrl::fromPercentEncoding(file.toUtf8());
    file.replace(u'\\', u'/');
    const QString base = QFileInfo(currentPageNative.isEmpty() ? dialogFolderNative + QStringLiteral("x")
                                                               : currentPageNative).absolutePath();
    const QString resolved = QDir::isAbsolutePath(file) && !fileLink ? QString() : QDir(base).absoluteFilePath(file);
    const QString inside = resolved.isEmpty() ? QString() : insideFolder(resolved, dialogFolderNative);
    if (inside.isEmpty())
        return out;
    out.target = inside;
    if (inside.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive))
        out.kind = LinkTarget::Kind::Sound;
    else if (inside.endsWith(QStringLiteral(".htm"), Qt::CaseInsensitive) || inside.endsWith(QStringLiteral(".html"), Qt::CaseInsensitive)
             || inside.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
        out.kind = LinkTarget::Kind::Page;
    return out;
}

QString MetaRefreshTarget(const QString& link, const QString& dialogFolderNative)
{
    // Percent codes, up to the first pair that is no hexadecimal code.
    QString decoded = link;
    for (;;) {
        const qsizetype at = decoded.indexOf(u'%');
        if (at < 1 || at + 2 >= decoded.size())
            break;
        bool ok = false;
        const int code = decoded.mid(at + 1, 2).toInt(&ok, 16);
        if (!ok)
            break;
        decoded.replace(at, 3, QChar(code));
    }
    if (decoded.contains(u'/')) {
        if (decoded.startsWith(QStringLiteral("file:///"), Qt::CaseInsensitive))
            decoded.remove(0, 8);
        else if (decoded.startsWith(QStringLiteral("file://"), Qt::CaseInsensitive))
            decoded.remove(0, 7);
        decoded.replace(u'|', u':');
    }
    decoded.replace(u'\\', u'/');
    if (decoded.isEmpty() || decoded.startsWith(u'/') || decoded.contains(u':'))
        return {};
    return insideFolder(QDir(dialogFolderNative).absoluteFilePath(decoded), dialogFolderNative);
}

} // namespace tarn::setup::dialogs
