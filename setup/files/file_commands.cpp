#include "setup/files/file_commands.h"

#include "setup/engine/command_call.h"

#include <stdexcept>

namespace tarn::setup {

QString PathParameter(CommandCall& call, int k)
{
    return call.vars().ExpandPath(call.expanded(k));
}

void PlugHandler(CommandTable& table, const char* name, CommandHandler handler)
{
    if (!table.replaceHandler(QString::fromLatin1(name), handler))
        throw std::logic_error(std::string("unknown script command: ") + name);
}

void AddFileCommands(CommandTable& table)
{
    AddInstallerFileCommands(table);
    AddDirectFileCommands(table);
    AddFolderLocationCommand(table);
    AddArchiveCommand(table);
}

} // namespace tarn::setup
