// The install-script commands on files and folders, INI files and text files. Each
// group puts its handlers into the command table, which already knows the commands'
// parameter rules.
#pragma once

#include "setup/engine/command_table.h"

#include <QString>

namespace tarn::setup {

class CommandCall;

void AddFileCommands(CommandTable& table);
void AddIniAndTextFileCommands(CommandTable& table);

// A parameter line expanded and then taken as a path (expanded once more, a doubled
// backslash becoming one): how the commands read file and folder parameters.
QString PathParameter(CommandCall& call, int k);


// The file groups, one file each.
void AddInstallerFileCommands(CommandTable& table);
void AddDirectFileCommands(CommandTable& table);
void AddFolderLocationCommand(CommandTable& table);
void AddArchiveCommand(CommandTable& table);

} // namespace tarn::setup
