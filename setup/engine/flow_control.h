// Moves the command loop's position at the top of each pass: finishes a pending skip
// to the next branch or to the End of a block, steps through the dialogs of a wizard
// loop, or takes the next command.
#pragma once

namespace tarn::setup {

struct EngineContext;

enum class PassStep {
    Dispatch, // the command at position - 1 is to run (unless disabled)
    EndPass,  // nothing runs in this pass
};

PassStep AdvancePosition(EngineContext& ctx);

// The skip that a condition that does not hold, or a branch that has run, asks for.
void RequestSkipToBranch(EngineContext& ctx);
void RequestSkipToEnd(EngineContext& ctx);

} // namespace tarn::setup
