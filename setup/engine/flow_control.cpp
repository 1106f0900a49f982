#include "setup/engine/flow_control.h"

#include "setup/engine/engine_context.h"

namespace tarn::setup {

namespace {

const QString kIf = QStringLiteral("If");
const QString kElseIf = QStringLiteral("Else If");
const QString kElse = QStringLiteral("Else");
const QString kEnd = QStringLiteral("End");
const QString kWizardLoop = QStringLiteral("Wizard Loop");
const QString kDisplayDialog = QStringLiteral("Display Dialog");
const QString kIgnore = QStringLiteral("Ignore");

bool active(const EngineContext& ctx, int index)
{
    return !ctx.lists.isDisabled(index);
}

const QString& nameAt(const EngineContext& ctx, int index)
{
    return ctx.lists.ScriptCommands.at(index);
}

// Takes commands one by one from the current position and stops at the first active
// block word of the current block: Else / Else If (only when stopAtBranches) or its
// End. Returns the stop's index, or -1 when the script ends first.
int walkToBlockWord(EngineContext& ctx, bool stopAtBranches)
{
    const int count = ctx.lists.commandCount();
    int depth = 0;
    while (ctx.exec.position < count) {
        const int index = ctx.exec.position++;
        if (!active(ctx, index))
            continue;
        const QString& name = nameAt(ctx, index);
        if (name == kIf || name == kWizardLoop) {
            ++depth;
        } else if (name == kEnd) {
            --depth;
            if (depth < 0)
                return index;
        } else if (stopAtBranches && depth <= 0 && (name == kElse || name == kElseIf)) {
            return index;
        }
    }
    return -1;
}

void takeNext(EngineContext& ctx)
{
    const int count = ctx.lists.commandCount();
    ++ctx.exec.position;
    // Disabled commands and "Ignore" are passed over; the last command is taken
    // whatever it is (the loop then ends at it).
    while (ctx.exec.position < count
           && (!active(ctx, ctx.exec.position - 1) || nameAt(ctx, ctx.exec.position - 1) == kIgnore))
        ++ctx.exec.position;
}

void markBranchTaken(FlowState& flow)
{
    if (!flow.blocks.empty())
        flow.blocks.back().branchTaken = true;
}

void skipToBranch(EngineContext& ctx)
{
    FlowState& flow = ctx.exec.flow;
    flow.skip = FlowState::Skip::None;
    const int stop = walkToBlockWord(ctx, true);
    if (stop < 0)
        return;
    const QString& name = nameAt(ctx, stop);
    if (name == kElse) {
        markBranchTaken(flow); // the Else branch runs from the next command on
        return;
    }
    ctx.exec.position = stop; // the Else If or End is taken again
    if (name == kElseIf)
        flow.elseIfFromSkip = true;
    else
        flow.retakenEnd = true;
}

void skipToEnd(EngineContext& ctx)
{
    FlowState& flow = ctx.exec.flow;
    flow.skip = FlowState::Skip::None;
    const int stop = walkToBlockWord(ctx, false);
    if (stop < 0)
        return;
    ctx.exec.position = stop;
    flow.retakenEnd = true;
}

// Ends a wizard loop at the End at index: it is taken in the next pass.
void leaveWizardLoop(EngineContext& ctx, int endIndex)
{
    FlowState& flow = ctx.exec.flow;
    flow.wizard = false;
    flow.wizardExit = true;
    ctx.exec.position = endIndex;
}

int nextActiveEnd(const EngineContext& ctx, int from)
{
    for (int i = from; i < ctx.lists.commandCount(); ++i)
        if (active(ctx, i) && nameAt(ctx, i) == kEnd)
            return i;
    return -1;
}

PassStep wizardStep(EngineContext& ctx)
{
    FlowState& flow = ctx.exec.flow;
    const int count = ctx.lists.commandCount();
    const int current = ctx.exec.position - 1;
    auto leaveAtEndFrom = [&](int from) {
        const int end = nextActiveEnd(ctx, from);
        if (end < 0) {
            flow.wizard = false;
            ctx.exec.position = count;
            return PassStep::EndPass;
        }
        leaveWizardLoop(ctx, end);
        return PassStep::EndPass;
    };
    if (flow.wizardDirection != 1 && flow.wizardDirection != -1)
        return leaveAtEndFrom(current + 1);
    for (int i = current + flow.wizardDirection; i >= 0 && i < count; i += flow.wizardDirection) {
        if (!active(ctx, i))
            continue;
        const QString& name = nameAt(ctx, i);
        if (name == kDisplayDialog) {
            ctx.exec.position = i + 1;
            return PassStep::Dispatch;
        }
        if (name == kEnd) {
            leaveWizardLoop(ctx, i);
            return PassStep::EndPass;
        }
        if (name == kWizardLoop) // Back from the first dialog
            return leaveAtEndFrom(i + 1);
    }
    return leaveAtEndFrom(current + 1);
}

} // namespace

void RequestSkipToBranch(EngineContext& ctx)
{
    ctx.exec.flow.skip = FlowState::Skip::ToBranch;
}

void RequestSkipToEnd(EngineContext& ctx)
{
    ctx.exec.flow.skip = FlowState::Skip::ToEnd;
}

PassStep AdvancePosition(EngineContext& ctx)
{
    FlowState& flow = ctx.exec.flow;
    if (flow.skip == FlowState::Skip::ToBranch)
        skipToBranch(ctx);
    else if (flow.skip == FlowState::Skip::ToEnd)
        skipToEnd(ctx);
    if (flow.wizard)
        return wizardStep(ctx);
    takeNext(ctx);
    return PassStep::Dispatch;
}

} // namespace tarn::setup

