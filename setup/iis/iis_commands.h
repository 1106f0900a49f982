// The install-script commands on the web server's sites and virtual folders.
#pragma once

namespace tarn::setup {

class CommandTable;

void AddIisCommands(CommandTable& table);

} // namespace tarn::setup
