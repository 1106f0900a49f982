// The install-script commands on .NET assemblies.
#pragma once

namespace tarn::setup {

class CommandTable;

void AddDotNetCommands(CommandTable& table);

} // namespace tarn::setup
