// The install-script commands that start other code: plug-in commands, which run a
// plug-in library, and the program runs. Each group puts its handlers into the command
// table, which already knows their parameter rules.
#pragma once

#include <QString>

namespace tarn::setup {

class CommandTable;
struct EngineContext;

void AddPluginCommands(CommandTable& table);
void AddProgramRunCommands(CommandTable& table);

// A box the script shows to the user. A silent run has nobody to answer it: the text
// goes to the trace log and standard error instead, and nothing waits.
void ShowCommandError(EngineContext& ctx, const QString& text);

} // namespace tarn::setup
