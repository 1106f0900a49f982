/*
 * Finds a running process by scanning the numbered entries of /proc and reading each one's program
 * name, splits a text at its first delimiter, and makes upper-case GUID texts in braces.
 */
#include "setup/system/process_helpers.h"


#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace tarn::setup {

namespace {

// The program file name of a process: the target of its exe link, else its command
// name.
QString processProgramName(const QString& pid)
{
    // The exe link's target gives the program file; when the link cannot be read, for example for
    // another user's process, the comm file is used instead.
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/") + pid + QStringLiteral("/exe"));
    if (!exe.isEmpty())
        return QFileInfo(exe).fileName();
    QFile comm(QStringLiteral("/proc/") + pid + QStringLiteral("/comm"));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

} // namespace

bool IsProcessRunning(const QString& name)
{
    if (name.isEmpty())
        return false;
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pid : pids) {
        // Only entries that start with a digit are processes; entries such as self are skipped.
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        if (processProgramName(pid).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::pair<QString, QString> SplitAtDelimiter(const QString& text, const QString& delimiter)
{
    // An empty delimiter counts as not found: splitting a=b=c at = gives (a, b=c), while splitting
    // it at an empty delimiter gives (a=b=c, empty).
    const qsizetype at = delimiter.isEmpty() ? -1 : text.indexOf(delimiter);
    if (at < 0)
        return {text, QString()};
    return {text.left(at), text.mid(at + delimiter.size())};
}

QString NewGuidString()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

} // namespace tarn::setup
