// Runs an install script: the check, the preparation of variables and language, and
// the command loop that dispatches each command through the command table.
#pragma once

#include "setup/engine/engine_context.h"

namespace tarn::setup {

enum class ScriptOutcome {
    Finished,          // end of the commands, Terminate, a reboot command
    ScriptError,       // a command raised an error: reported, the script ended, exit code 1603
    LanguageCancelled, // the language selection was cancelled
    NoPackage,         // neither the package nor its patch exists: nothing ran
    CheckFailed,       // the script failed its check: the program ends with 314
};

// The exit code of a run that a script error ended (the installer's "fatal error").
inline constexpr int kScriptErrorExitCode = 1603;

// The command loop handles pending window messages before the command at every
// position that is a multiple of this.
inline constexpr int kMessagePumpInterval = 314;

// ctx.lists holds the script; ctx.run the start-up routine's state. Runs the script,
// then keeps the instance data (unless the check failed). Errors before the command
// loop propagate as ScriptError (the start-up routine's exit code 11).
ScriptOutcome RunScript(EngineContext& ctx, const QString& packagePath);
ScriptOutcome ExecuteScript(EngineContext& ctx, const QString& packagePath);
void FinishScript(EngineContext& ctx);

// The text the error report shows for an error at a position (from 1).
QString ScriptErrorReport(const EngineContext& ctx, int position, const QString& message);
// What the check found, for the trace log and a silent run's error output: the line
// (from 1) and name of the offending command and the rule it broke.
QString ScriptCheckReport(const EngineContext& ctx, int index, const QString& message);

} // namespace tarn::setup
