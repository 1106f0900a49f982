/*
 * Registers each file-related group of install-script commands in one table and gives them one
 * shared way to read path parameters.
 */
#include "setup/files/file_commands.h"

#include "setup/engine/command_table.h"
#include "setup/engine/command_call.h"

#include <stdexcept>

namespace tarn::setup {

QString PathParameter(CommandCall& call, int k)
{
    // The line is expanded first, and that result is expanded again as a path.
    return call.vars().ExpandPath(call.expanded(k));
}

void AddFileCommands(CommandTable& table)
{
    AddInstallerFileCommands(table);
    AddDirectFileCommands(table);
    AddFolderLocationCommand(table);
    AddArchiveCommand(table);
}

} // namespace tarn::setup
