// The variables every script starts with, and the ones the command loop refreshes
// before each command.
#pragma once

namespace tarn::setup {

struct EngineContext;

// Step before the bootstrap: TARGETDIR (empty), STARTMENU (title), ALLUSERS.
void DefinePreInitializationVariables(EngineContext& ctx);
// Everything else; values the bootstrap already set are kept.
void DefinePredefinedVariables(EngineContext& ctx);
// Every command-line NAME=VALUE, set over whatever the script has.
void InjectCommandLineVariables(EngineContext& ctx);
// Reads LOGGED, SILENT, TITLE and QOPFLOGO into the engine; rewrites DATE and TIME.
void RefreshWatchedVariables(EngineContext& ctx);

} // namespace tarn::setup
