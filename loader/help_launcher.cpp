/*
 * Opens the help file in a desktop viewer without waiting for the viewer. open first checks that
 * the file is a regular file it can open, then asks the finder for a viewer program. It then hands
 * program and file to the starter, along with a callback that turns a later failure into text for
 * report. The default pair finds xdg-open on PATH and runs it as a QProcess. That process deletes
 * itself once it fails to start or has finished. open returns at once, and any later failure
 * arrives from the event loop.
 */
#include "loader/help_launcher.h"

#include "platform/paths/native_files.h"

#include <QObject>
#include <QProcess>
#include <QStandardPaths>

namespace tarn::loader {

namespace {

// The desktop opener's status when it found no program for the file ("a required tool
// could not be found"); any other failure status may come from a viewer it did start.
constexpr int kOpenerFoundNoViewer = 3;

// The opener hands the file to the program the desktop names for it; it ends in failure
// when there is none, or with the failure of that program. Its own words go to standard
// error.
void startFollowed(const QString& program, const QStringList& arguments,
                   std::function<void(HelpLauncher::Failure, int)> failed)
{
    // The process has no owner; each handler below deletes it once it is done.
    auto* viewer = new QProcess;
    // Forwarded channels let the opener's own messages reach the loader's standard output and
    // error.
    viewer->setProcessChannelMode(QProcess::ForwardedChannels);
    // The viewer reads from the null device, so it can never wait on the loader's input.
    viewer->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(viewer, &QProcess::errorOccurred, viewer, [viewer, failed](QProcess::ProcessError error) {
        // Only failure to start is handled here. A crash is followed by finished, which reports it
        // and deletes the process.
        if (error != QProcess::FailedToStart)
            return;
        failed(HelpLauncher::Failure::NotStarted, -1);
        viewer->deleteLater();
    });
    QObject::connect(viewer, &QProcess::finished, viewer, [viewer, failed](int code, QProcess::ExitStatus status) {
        // An abnormal end is reported with -1, which the message turns into "stopped by a signal".
        // Exit code 0 reports nothing.
        if (status != QProcess::NormalExit)
            failed(HelpLauncher::Failure::EndedInFailure, -1);
        else if (code == kOpenerFoundNoViewer)
            failed(HelpLauncher::Failure::NoViewer, code);
        else if (code != 0)
            failed(HelpLauncher::Failure::EndedInFailure, code);
        viewer->deleteLater();
    });
    viewer->start(program, arguments);
}

} // namespace

// The default constructor delegates to the injectable constructor.
HelpLauncher::HelpLauncher()
    : HelpLauncher([] { return QStandardPaths::findExecutable(QStringLiteral("xdg-open")); }, startFollowed)
{
}

HelpLauncher::HelpLauncher(Finder finder, Starter starter)
    : finder_(std::move(finder))
    , starter_(std::move(starter))
{
}

QString HelpLauncher::open(const QString& helpFile, Report report) const
{
    QString why;
    bool missing = false;
    // The file is checked before any viewer is looked for, so a missing or unopenable file is told
    // as such and not as a viewer failure.
    if (!tarn::paths::OpenRegularFileAt(helpFile, &why, &missing)) {
        if (missing)
            return QStringLiteral("The help file %1 was not found.").arg(helpFile);
        return QStringLiteral("The help file %1 cannot be opened: %2")
            .arg(helpFile, tarn::paths::ReasonAfterPath(helpFile, why));
    }
    const QString viewer = finder_();
    if (viewer.isEmpty())
        return QStringLiteral("No program to show help files was found on this computer. "
                              "You can open the help file %1 yourself.").arg(helpFile);
    // viewer, helpFile and report are captured by value because the callback runs after open has
    // returned.
    starter_(viewer, {helpFile}, [viewer, helpFile, report](Failure failure, int status) {
        switch (failure) {
        case Failure::NotStarted:
            report(QStringLiteral("The help viewer %1 could not be started. "
                                  "You can open the help file %2 yourself.").arg(viewer, helpFile));
            break;
        case Failure::NoViewer:
            report(QStringLiteral("No viewer could be started for the help file %1. "
                                  "You can open the file yourself in a web browser.")
                       .arg(helpFile));
            break;
        case Failure::EndedInFailure:
            report(QStringLiteral("The help viewer ended with an error (%1) after it was given the help file %2. "
                                  "If the help was not shown, you can open the file yourself in a web browser.")
                       .arg(status < 0 ? QStringLiteral("it was stopped by a signal")
                                       : QStringLiteral("exit status %1").arg(status),
                            helpFile));
            break;
        }
    });
    // An empty result means the start was only requested; failures after this point come through
    // report.
    return {};
}

QString helpFileIn(const QString& programFolder)
{
    // The space in the file name does no harm, since the path reaches the viewer as a single
    // argument.
    return programFolder + QStringLiteral("/tarn load.html");
}

} // namespace tarn::loader
