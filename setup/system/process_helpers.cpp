#include "setup/system/process_helpers.h"

#include "setup/engine/engine_context.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <QWidget>

namespace tarn::setup {

namespace {

// The program file name of a process: the target of its exe link, else its command
// name.
QString processProgramName(const QString& pid)
{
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
        if (pid.isEmpty() || !pid.at(0).isDigit())
            continue;
        if (processProgramName(pid).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool FindTopLevelWindow(const QString& classPart, const QString& titlePart, bool close)
{
    if (classPart.isEmpty() && titlePart.isEmpty())
        return false;
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!classPart.isEmpty() && !QString::fromLatin1(w->metaObject()->className()).contains(classPart))
            continue;
        if (!titlePart.isEmpty() && !w->windowTitle().contains(titlePart))
            continue;
        if (close)
            w->close();
        return true;
    }
    return false;
}

std::pair<QString, QString> SplitAtDelimiter(const QString& text, const QString& delimiter)
{
    const qsizetype at = delimiter.isEmpty() ? -1 : text.indexOf(delimiter);
    if (at < 0)
        return {text, QString()};
    return {text.left(at), text.mid(at + delimiter.size())};
}

QString NewGuidString()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

bool RebootWindows(EngineContext& ctx)
{
    ctx.services().RebootComputer();
    return true;
}

} // namespace tarn::setup
