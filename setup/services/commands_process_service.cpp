// "Check Process", "Terminate Program" and "Check Service": what runs on this machine.
#include "setup/engine/command_call.h"
#include "setup/files/file_commands.h"
#include "setup/services/service_commands.h"
#include "setup/system/process_helpers.h"

#include <QMap>

namespace tarn::setup {

namespace {

const QString kNotInstalled = QStringLiteral("NOTINSTALLED");

// The service's state text, from the service manager's load and activity states. A
// frozen unit (its processes stopped by the cgroup freezer) is what a paused service
// is elsewhere; its activity state stays "active" meanwhile, so the freezer decides.
QString serviceState(const QString& computer, const QString& service)
{
    if (!IsThisComputer(computer) || !IsSafeSystemName(service, false))
        return kNotInstalled;
    QByteArray output;
    const int code = RunTool(QStringLiteral("systemctl"),
                             {QStringLiteral("show"), QStringLiteral("--property=LoadState"),
                              QStringLiteral("--property=ActiveState"), QStringLiteral("--property=FreezerState"),
                              QStringLiteral("--"), ServiceUnitName(service)},
                             {}, &output);
    if (code != 0)
        return kNotInstalled;
    QMap<QString, QString> properties;
    for (const QByteArray& line : output.split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0)
            properties.insert(QString::fromUtf8(line.left(eq)), QString::fromUtf8(line.mid(eq + 1)).trimmed());
    }
    if (properties.value(QStringLiteral("LoadState")) != QLatin1String("loaded"))
        return kNotInstalled;
    static const QMap<QString, QString> states{
        {"active", "RUNNING"},      {"reloading", "RUNNING"}, {"inactive", "STOPPED"},
        {"failed", "STOPPED"},      {"activating", "STARTING"}, {"deactivating", "STOPPING"},
    };
    static const QMap<QString, QString> freezerStates{
        {"freezing", "PAUSE_PENDING"}, {"frozen", "PAUSED"}, {"thawing", "CONTINUE_PENDING"}};
    const QString active = properties.value(QStringLiteral("ActiveState"));
    const QString freezer = properties.value(QStringLiteral("FreezerState"));
    if (active == QLatin1String("active") && freezerStates.contains(freezer))
        return freezerStates.value(freezer);
    return states.value(active, kNotInstalled);
}

void runCheckProcess(CommandCall& call)
{
    const QString name = call.expanded(1);
    call.setResultPlain(2, IsProcessRunning(name) ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
}

void runTerminateProgram(CommandCall& call)
{
    const QString title = PathParameter(call, 1);
    const QString className = PathParameter(call, 2);
    // Asked one after another, the same first window would be found each time, since
    // nothing waits for it to go: one walk asks up to ten different windows instead.
    CloseTopLevelWindows(className, title, 10);
}

void runCheckService(CommandCall& call)
{
    call.setResultPlain(3, serviceState(call.expanded(2), call.expanded(1)));
}

} // namespace

void AddProcessAndServiceQueries(CommandTable& table)
{
    AddCommand(table, "Check Process", runCheckProcess, {CheckRule::definesWhenNotEmpty(2)});
    AddCommand(table, "Terminate Program", runTerminateProgram);
    AddCommand(table, "Check Service", runCheckService, {CheckRule::definesWhenNotEmpty(3)});
}

} // namespace tarn::setup
