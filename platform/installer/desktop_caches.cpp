#include "platform/installer/desktop_caches.h"

#include "platform/files/below_folder.h"
#include "platform/files/file_handle.h"
#include "platform/files/whole_file_in_folder.h"
#include "platform/paths/native_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace tarn::installer {

namespace {

// Longer than either tool takes on a desktop's folders; a tool that hangs fails the run
// rather than holding it.
constexpr int ToolTimeoutMs = 120000;

// Far beyond the cache of a desktop with thousands of programs (a line for each type, a
// few kilobytes for each hundred entries); a larger file is no such cache.
constexpr qint64 ApplicationsCacheLimit = 16 * 1024 * 1024;

// Runs the tool on the folder (an absolute path, after "--", so it is never read as an
// option); why it failed, or empty.
QString runTool(const QString& tool, const QString& folder)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return QStringLiteral("%1 is not installed").arg(tool);
    if (!QDir::isAbsolutePath(folder))
        return QStringLiteral("%1 is not an absolute path").arg(folder);
    // As root, only a tool that no other account could have changed, nor a folder above
    // it; what is started is then the file checked, which no other account can replace.
    if (::geteuid() == 0) {
        QString why;
        if (!paths::OpenFileToRun(program, &why))
            return QStringLiteral("%1 is not started: %2").arg(tool, why);
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    // The tool dies with the run: a tool of a killed run that went on would write its
    // database of files the next run's roll-back has since taken away.
    process.setChildProcessModifier([parent = ::getpid()] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
    });
    process.start(program, {QStringLiteral("--"), folder});
    if (!process.waitForFinished(ToolTimeoutMs)) {
        process.kill();
        process.waitForFinished();
        return QStringLiteral("%1 did not end").arg(tool);
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("%1 failed: %2").arg(tool, QString::fromLocal8Bit(process.readAll()).trimmed());
    return {};
}

} // namespace

bool IsApplicationsFolder(const QString& folder)
{
    return folder.endsWith(QLatin1String("/applications"));
}

std::optional<QSet<QString>> ApplicationsCacheEntries(const QString& applicationsFolder)
{
    const files::FileHandle folder(::open(QFile::encodeName(applicationsFolder).constData(),
                                          O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return errno == ENOENT ? std::optional(QSet<QString>()) : std::nullopt;
    bool missing = false;
    const std::optional<QByteArray> bytes =
        files::ReadWholeFileInFolder(folder.get(), "mimeinfo.cache", ApplicationsCacheLimit, nullptr, &missing);
    if (missing)
        return QSet<QString>();
    // "[MIME Cache]", then a line for each type: "text/plain=a.desktop;b.desktop;".
    const QList<QByteArray> lines = bytes ? bytes->split('\n') : QList<QByteArray>();
    if (lines.isEmpty() || lines.first().trimmed() != "[MIME Cache]")
        return std::nullopt;
    QSet<QString> entries;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            return std::nullopt;
        for (const QByteArray& entry : line.mid(equals + 1).split(';'))
            if (!entry.isEmpty())
                entries.insert(QString::fromUtf8(entry));
    }
    return entries;
}

QStringList RefreshDesktopCaches(const QStringList& exportFolders, QStringList& notes)
{
    QStringList failures, done;
    for (const QString& given : exportFolders) {
        const QString folder = QDir::cleanPath(given);
        QString database, tool;
        if (folder.endsWith(QLatin1String("/mime/packages"))) {
            database = QFileInfo(folder).path();
            tool = QStringLiteral("update-mime-database");
        } else if (IsApplicationsFolder(folder)) {
            database = folder;
            tool = QStringLiteral("update-desktop-database");
            if (QStandardPaths::findExecutable(tool).isEmpty())
                continue;
        } else {
            continue;
        }
        if (done.contains(database) || !paths::IsFolderAt(database))
            continue; // a folder the roll-back took away again has no database to keep
        done.append(database);
        // A roll-back that took away the packages folder it had made leaves the database
        // that was built from it, which the tool builds again only from a packages
        // folder: an empty one for the time it runs.
        QStringList made;
        if (tool == QLatin1String("update-mime-database") && !paths::EntryAt(folder))
            paths::OpenFolderAt(folder, files::MissingFolders::Make, nullptr, &made);
        const QString why = runTool(tool, database);
        if (!made.isEmpty())
            paths::RemoveEmptyFolderAt(folder, nullptr);
        if (why.isEmpty())
            continue;
        const QString line = QStringLiteral("The desktop's database of %1 was not brought up to date: %2.").arg(database, why);
        (database == folder ? notes : failures).append(line);
    }
    return failures;
}

} // namespace tarn::installer
