#include "platform/paths/paths.h"
#include "platform/paths/run_folders.h"
#include "platform/paths/trusted_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

namespace tarn::paths {

namespace {

QString defaultDataHome()
{
    // A relative XDG_DATA_HOME is invalid by the base-directory rules and must be ignored.
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.local/share");
}

bool missing(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) != 0 && errno == ENOENT;
}

// The names of the folders just made, from the root's up to the first that stood
// before, flushed to disk with the folders that hold them: a run writes what the user
// could lose into the new root at once, and its own flushes cover only the root's
// contents, not the root's name. A flush that fails loses nothing now; the names
// reach the disk with the system's own writing.
void flushNamesMade(const QString& root, const QString& stoodBefore)
{
    for (QString holder = QFileInfo(root).absolutePath();; holder = QFileInfo(holder).absolutePath()) {
        const files::FileHandle folder(
            ::open(QFile::encodeName(holder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (folder)
            ::fsync(folder.get());
        if (holder == stoodBefore || holder == QLatin1String("/"))
            return;
    }
}

} // namespace

bool MakeMissingMachineRoot(const QString& root, QString* why)
{
    // Made only where nothing stands at its name, and only through folders this run may
    // trust (trusted_folder.h): a link there is judged when the root is opened, never made
    // real by following it. The root itself is the account's alone.
    if (!missing(root))
        return true;
    QString stoodBefore = QFileInfo(root).absolutePath();
    while (stoodBefore != QLatin1String("/") && missing(stoodBefore))
        stoodBefore = QFileInfo(stoodBefore).absolutePath();
    if (!OpenTrustedFolder(root, files::MissingFolders::Make, why, 0700))
        return false;
    flushNamesMade(root, stoodBefore);
    return true;
}

QString DefaultMachineRoot()
{
    return QDir::cleanPath(defaultDataHome() + QStringLiteral("/tarnq750-suite"));
}

QString machineRoot()
{
    // Read on every call: tests point TARN_ROOT at a fresh folder per test. A run asks
    // for it with each path it converts, so an absolute TARN_ROOT's clean form is kept
    // while the variable stays the same.
    thread_local QByteArray lastGiven;
    thread_local QString lastRoot;
    const QByteArray given = qgetenv("TARN_ROOT");
    QString root;
    if (!given.isEmpty() && given == lastGiven) {
        root = lastRoot;
    } else {
        root = QString::fromLocal8Bit(given);
        if (root.isEmpty())
            root = DefaultMachineRoot();
        const bool absolute = QDir::isAbsolutePath(root);
        root = QDir::cleanPath(absolute ? root : QDir::current().absoluteFilePath(root));
        lastGiven = absolute ? given : QByteArray();
        lastRoot = root;
    }
    // Asked for every path converted: one look when the folder is there (none while a
    // run holds it). A failure to make it shows when the root is opened, which names
    // the folder and the reason.
    if (!RunHoldsMachineRoot(root))
        MakeMissingMachineRoot(root, nullptr);
    return root;
}

QString driveRoot(QChar driveLetter)
{
    const char16_t c = driveLetter.toLower().unicode();
    if (c < u'a' || c > u'z')
        return {};
    if (c == u'z')
        return QStringLiteral("/");
    return machineRoot() + QStringLiteral("/drive_") + QChar(c);
}

} // namespace tarn::paths
