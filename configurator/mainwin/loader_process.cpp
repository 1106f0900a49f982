/*
 * Starts the loader program that sits beside this executable and reports whether it still runs;
 * its output goes to this program's own channels, and a file that is missing or not executable is
 * refused before any start is tried.
 */
#include "configurator/mainwin/loader_process.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace tarn::mainwin {

QString LoaderProgramPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Quillon"));
}

QuillonProcess::QuillonProcess(QString program, QObject* parent) : QObject(parent), program_(std::move(program))
{
    process_.setProcessChannelMode(QProcess::ForwardedChannels);
}

bool QuillonProcess::Start(QString* error)
{
    if (!QFileInfo(program_).isExecutable()) {
        if (error)
            *error = QStringLiteral("%1 is missing or not executable.").arg(QDir::toNativeSeparators(program_));
        return false;
    }
    process_.setProgram(program_);
    process_.setArguments({});
    process_.start();
    // waitForStarted blocks until the process has started or failed, and on failure its error text
    // is what the caller gets.
    if (!process_.waitForStarted()) {
        if (error)
            *error = process_.errorString();
        return false;
    }
    return true;
}

bool QuillonProcess::IsRunning() const
{
    return process_.state() != QProcess::NotRunning;
}

} // namespace tarn::mainwin
