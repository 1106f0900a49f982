#include "setup/fileutil/shell_helpers.h"

#include "setup/fileutil/file_system.h"

#include <QCoreApplication>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QThread>

namespace tarn::setup {

int GetScreenDpi()
{
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        ? QGuiApplication::primaryScreen()
        : nullptr;
    return screen ? qRound(screen->logicalDotsPerInchX()) : -1;
}

bool BrowseForFolder(const QString& title, const QString& root, QString& folder, QWidget* owner, bool silent)
{
    folder.clear();
    if (silent || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString start = root.isEmpty() ? QString() : NativePath(root);
    const QString chosen = QFileDialog::getExistingDirectory(owner, title, start, QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return false;
    folder = WindowsPath(chosen);
    return !folder.isEmpty();
}

qint32 ShellExecuteAndWait(const QString& file, const QString& parameters, bool show, bool wait)
{
    (void)show; // programs of this machine open their own windows
    const QString native = NativePath(file);
    const QFileInfo info(native);
    if (native.isEmpty() || !info.isFile() || !info.isExecutable())
        return -1;
    const QStringList arguments = QProcess::splitCommand(parameters);
    if (!wait)
        return QProcess::startDetached(native, arguments, info.absolutePath()) ? kStillActive : -1;

    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(native, arguments);
    if (!process.waitForStarted())
        return -1;
    const bool mainThread = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    while (!process.waitForFinished(1000)) {
        if (process.state() == QProcess::NotRunning)
            break;
        if (mainThread)
            QCoreApplication::processEvents();
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

} // namespace tarn::setup
