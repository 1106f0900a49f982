// The flow-control state of one script run. Blocks are flat in the script ("If" ...
// "Else If" ... "Else" ... "End", "Wizard Loop" ... "End"); this state says which
// command runs next. Each open block keeps whether one of its branches has run, so an
// "Else If" after a branch that ran is never evaluated, whatever blocks came before.
#pragma once

#include <vector>

namespace tarn::setup {

struct FlowState {
    enum class Skip { None, ToBranch, ToEnd };
    enum class BlockKind { If, WizardLoop };
    struct Block {
        BlockKind kind;
        bool branchTaken;
    };

    std::vector<Block> blocks;
    Skip skip = Skip::None;
    bool retakenEnd = false;     // a skip stopped at an End, which now runs
    bool elseIfFromSkip = false; // a skip stopped at an Else If, which is now evaluated
    bool wizard = false;         // moving through the dialogs of a wizard loop
    int wizardDirection = 1;     // 1 Next, -1 Back, 0 Cancel
    bool wizardExit = false;

    void clear() { *this = FlowState(); }
};

} // namespace tarn::setup
