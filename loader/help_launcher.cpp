#include "loader/help_launcher.h"

#include "platform/paths/native_files.h"

#include <QProcess>
#include <QStandardPaths>

namespace tarn::loader {

HelpLauncher::HelpLauncher()
    : HelpLauncher([] { return QStandardPaths::findExecutable(QStringLiteral("xdg-open")); },
                   [](const QString& program, const QStringList& arguments) {
                       return QProcess::startDetached(program, arguments);
                   })
{
}

HelpLauncher::HelpLauncher(Finder finder, Starter starter)
    : finder_(std::move(finder))
    , starter_(std::move(starter))
{
}

QString HelpLauncher::open(const QString& helpFile) const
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
    if (!starter_(viewer, {helpFile}))
        return QStringLiteral("The help viewer %1 could not be started. "
                              "You can open the help file %2 yourself.").arg(viewer, helpFile);
    return {};
}

QString helpFileIn(const QString& programFolder)
{
    return programFolder + QStringLiteral("/tarn load.html");
}

} // namespace tarn::loader
