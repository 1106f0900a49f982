// "Control Service", "Install Service", "Create ODBC DSN" and "Install ODBC Driver":
// the installer carries them out; the commands queue their values as installer
// properties for the next "Apply Changes".
#include "setup/engine/command_call.h"
#include "setup/engine/installer_queue.h"
#include "setup/files/file_commands.h"
#include "setup/programs/program_commands.h"
#include "setup/services/service_commands.h"

namespace tarn::setup {

namespace {

QString normalized(CommandCall& call, const QString& text)
{
    return call.vars().ExpandPath(text);
}

// Commands whose data come with a web media block: this build fetches none, so the
// fetch fails as a failed download does and the script ends.
bool webMediaUnavailable(CommandCall& call)
{
    const QString media = call.ctx.lists.ScriptCommandMedia.value(call.index());
    if (call.ctx.lists.cacheMode != 2 || media.isEmpty() || media == QLatin1String("OFFLINE\\"))
        return false;
    ShowCommandError(call.ctx, QStringLiteral("The web media block \"") + media.chopped(1)
                                   + QStringLiteral("\" cannot be fetched by this build of the setup program."));
    call.ctx.exec.finished = true;
    return true;
}

void runControlService(CommandCall& call)
{
    QueueCommandProperties(call, {normalized(call, TranslatedParameter(call, 1, 1)), PathParameter(call, 2)});
}

void runInstallService(CommandCall& call)
{
    if (webMediaUnavailable(call))
        return;
    QueueCommandProperties(call, {
                                     PathParameter(call, 2),
                                     normalized(call, TranslatedParameter(call, 4, 1)),
                                     normalized(call, TranslatedParameter(call, 5, 2)),
                                     normalized(call, TranslatedParameter(call, 9, 4)),
                                     normalized(call, TranslatedParameter(call, 10, 5)),
                                     PathParameter(call, 13),
                                     PathParameter(call, 14),
                                     PathParameter(call, 15),
                                     normalized(call, TranslatedParameter(call, 6, 3)),
                                 });
}

void runCreateOdbcDsn(CommandCall& call)
{
    QueueCommandProperties(call, {});
}

void runInstallOdbcDriver(CommandCall& call)
{
    if (webMediaUnavailable(call))
        return;
    QueueCommandProperties(call, {PathParameter(call, 4)});
}

} // namespace

void AddInstallerServiceCommands(CommandTable& table)
{
    PlugHandler(table, "Control Service", runControlService);
    PlugHandler(table, "Install Service", runInstallService);
    PlugHandler(table, "Create ODBC DSN", runCreateOdbcDsn);
    PlugHandler(table, "Install ODBC Driver", runInstallOdbcDriver);
}

} // namespace tarn::setup
