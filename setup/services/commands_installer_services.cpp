// "Control Service", "Install Service", "Create ODBC DSN" and "Install ODBC Driver":
// the installer carries them out; the commands queue their values as installer
// properties for the next "Apply Changes".
#include "setup/engine/command_call.h"
#include "setup/engine/installer_queue.h"
#include "setup/files/file_commands.h"
#include "setup/media/web_media.h"
#include "setup/programs/program_commands.h"
#include "setup/services/service_commands.h"

namespace tarn::setup {

namespace {

QString normalized(CommandCall& call, const QString& text)
{
    return call.vars().ExpandPath(text);
}

void runControlService(CommandCall& call)
{
    QueueCommandProperties(call, {normalized(call, TranslatedParameter(call, 1, 1)), PathParameter(call, 2)});
}

void runInstallService(CommandCall& call)
{
    FetchCommandMedia(call.ctx, call.ctx.lists.ScriptCommandMedia.value(call.index()));
    QueueCommandProperties(call, {
                                     PathParameter(call, 2),
                                     normalized(call, TranslatedParameter(call, 4, 1)),
                                     normalized(call, TranslatedParameter(call, 5, 2)),
                                     normalized(call, TranslatedParameter(call, 9, 4)),
                                     normalized(call, TranslatedParameter(call, 10, 5)),
                                     PathParameter(call, 13),
                                     // The account's password: no unit file holds one,
                                     // so it is left out rather than carried through
                                     // the package, the engine cache and the log.
                                     QString(),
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
    FetchCommandMedia(call.ctx, call.ctx.lists.ScriptCommandMedia.value(call.index()));
    QueueCommandProperties(call, {PathParameter(call, 4)});
}

} // namespace

void AddInstallerServiceCommands(CommandTable& table)
{
    AddCommand(table, "Control Service", runControlService);
    AddCommand(table, "Install Service", runInstallService);
    AddCommand(table, "Create ODBC DSN", runCreateOdbcDsn);
    AddCommand(table, "Install ODBC Driver", runInstallOdbcDriver);
}

} // namespace tarn::setup
