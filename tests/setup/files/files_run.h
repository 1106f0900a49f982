// Test helper: an in-process script run (tests/setup/engine's ScriptRun) with the file
// and folder, INI and text-file, registry and system groups plugged in.
#pragma once

#include "setup/files/file_commands.h"
#include "setup/system/system_commands.h"
#include "tests/setup/engine/script_run.h"

namespace tarn::setup::testing {

class CommandRun : public ScriptRun {
public:
    CommandRun()
    {
        AddFileCommands(ctx.commands);
        AddIniAndTextFileCommands(ctx.commands);
        AddRegistryCommands(ctx.commands);
        AddSystemInformationCommands(ctx.commands);
    }
};

} // namespace tarn::setup::testing
