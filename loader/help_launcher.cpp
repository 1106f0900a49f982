#include "loader/help_launcher.h"

#include "platform/paths/native_files.h"

#include <QObject>
#include <QProcess>
#include <QStandardPaths>

namespace tarn::loader {

namespace {

// The opener hands the file to the program the desktop names for it and ends; it ends
// in failure when there is none. Its own words go to standard error.
void startFollowed(const QString& program, const QStringList& arguments,
                   std::function<void(HelpLauncher::Failure)> failed)
{
    auto* viewer = new QProcess;
    viewer->setProcessChannelMode(QProcess::ForwardedChannels);
    viewer->setStandardInputFile(QProcess::nullDevice());
    QObject::connect(viewer, &QProcess::errorOccurred, viewer, [viewer, failed](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        failed(HelpLauncher::Failure::NotStarted);
        viewer->deleteLater();
    });
    QObject::connect(viewer, &QProcess::finished, viewer, [viewer, failed](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            failed(HelpLauncher::Failure::ShowedNothing);
        viewer->deleteLater();
    });
    viewer->start(program, arguments);
}

} // namespace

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
    starter_(viewer, {helpFile}, [viewer, helpFile, report](Failure failure) {
        if (failure == Failure::NotStarted)
            report(QStringLiteral("The help viewer %1 could not be started. "
                                  "You can open the help file %2 yourself.").arg(viewer, helpFile));
        else
            report(QStringLiteral("No viewer could be started for the help file %1. "
                                  "You can open the file yourself in a web browser.")
                       .arg(helpFile));
    });
    return {};
}

QString helpFileIn(const QString& programFolder)
{
    return programFolder + QStringLiteral("/tarn load.html");
}

} // namespace tarn::loader
