// Flow-control commands: conditions, branches, labels and jumps, wizard loops and the
// commands that end the script.
#include "platform/text/ansi_code_page.h"
#include "setup/engine/command_call.h"
#include "setup/engine/condition.h"
#include "setup/engine/flow_control.h"
#include "setup/engine/integer_text.h"
#include "setup/engine/resume_entry.h"
#include "setup/engine/script_check.h"
#include "setup/engine/script_error.h"

namespace tarn::setup {

namespace {

bool conditionHolds(CommandCall& call)
{
    QString variable = call.param(1);
    QString value = call.param(3);
    if (!call.vars().GetExpandedVariable(QStringLiteral("LANGUAGE")).isEmpty()) {
        variable = LocalizeVariableText(call.ctx.translations, call.ctx.lists.CompilerVariables, variable, call.blockId(), 1);
        value = LocalizeVariableText(call.ctx.translations, call.ctx.lists.CompilerVariables, value, call.blockId(), 2);
    }
    return EvaluateCondition(call.vars(), variable, call.param(2), value, ScriptTextToBool(call.param(4)));
}

void runIf(CommandCall& call)
{
    FlowState& flow = call.ctx.exec.flow;
    flow.blocks.push_back({FlowState::BlockKind::If, false});
    if (conditionHolds(call))
        flow.blocks.back().branchTaken = true;
    else
        RequestSkipToBranch(call.ctx);
}

void runElseIf(CommandCall& call)
{
    FlowState& flow = call.ctx.exec.flow;
    const bool fromSkip = flow.elseIfFromSkip;
    flow.elseIfFromSkip = false;
    flow.wizardExit = false;
    // Reached in the normal flow, the branch above it has run: the block is done.
    if (!fromSkip || flow.blocks.empty() || flow.blocks.back().branchTaken) {
        RequestSkipToEnd(call.ctx);
        return;
    }
    if (conditionHolds(call))
        flow.blocks.back().branchTaken = true;
    else
        RequestSkipToBranch(call.ctx);
}

void runElse(CommandCall& call)
{
    // A skip that stops at an Else passes it; running it means the branch above ran.
    RequestSkipToEnd(call.ctx);
}

void runEnd(CommandCall& call)
{
    FlowState& flow = call.ctx.exec.flow;
    flow.retakenEnd = false;
    flow.wizardExit = false;
    if (!flow.blocks.empty())
        flow.blocks.pop_back();
}

void runGoToLabel(CommandCall& call)
{
    const QString label = call.param(1);
    const auto it = call.ctx.exec.ScriptLabels.constFind(tarn::text::AnsiUpperText(label));
    if (it == call.ctx.exec.ScriptLabels.cend())
        throw ScriptError(QStringLiteral("LABEL undefined: ") + label);
    call.ctx.exec.flow.clear();
    call.ctx.exec.position = *it;
}

void runWizardLoop(CommandCall& call)
{
    FlowState& flow = call.ctx.exec.flow;
    flow.blocks.push_back({FlowState::BlockKind::WizardLoop, false});
    flow.wizard = true;
    flow.wizardDirection = 1;
}

void runTerminateInstall(CommandCall& call)
{
    call.ctx.exec.finished = true;
}

void runTerminateWithExitCode(CommandCall& call)
{
    call.ctx.exitCode = ScriptIntegerOr(call.expanded(1), 0);
    call.ctx.exec.finished = true;
}

// A refused restart is the command's failure: the script ends with the reason instead
// of carrying on as if the machine were about to restart.
void requestReboot(CommandCall& call)
{
    QString error;
    if (!call.ctx.services().RebootComputer(&error))
        throw ScriptError(QStringLiteral("The computer cannot be restarted: ") + error);
    call.ctx.exec.finished = true;
}

void runRebootComputer(CommandCall& call)
{
    requestReboot(call);
}

void runRebootAndResume(CommandCall& call)
{
    RegisterResumeEntry(call.ctx);
    try {
        requestReboot(call);
    } catch (const ScriptError&) {
        // Without the restart, the entry would start the setup again at some later
        // log-in that nobody expects.
        RemoveResumeEntries(call.ctx);
        throw;
    }
}

std::optional<QString> checkGoToLabel(CheckCall& call)
{
    if (!call.labels.contains(tarn::text::AnsiUpperText(call.param(1))))
        return QStringLiteral("LABEL undefined: ") + call.param(1);
    return std::nullopt;
}

} // namespace

void AddFlowControlCommands(CommandTable& table)
{
    const QList<CheckRule> conditionRules{CheckRule::required(1, QStringLiteral("Variable required")),
                                          CheckRule::definedIfReference(3)};
    table.add({QStringLiteral("If"), runIf, conditionRules});
    table.add({QStringLiteral("Else If"), runElseIf, conditionRules});
    table.add({QStringLiteral("Else"), runElse, {}});
    table.add({QStringLiteral("End"), runEnd, {}});
    table.add({QStringLiteral("GoTo Label"), runGoToLabel, {CheckRule::customCheck(checkGoToLabel)}});
    table.add({QStringLiteral("Wizard Loop"), runWizardLoop, {}});
    table.add({QStringLiteral("Terminate Install"), runTerminateInstall, {}});
    table.add({QStringLiteral("Terminate with Exit Code"), runTerminateWithExitCode, {}});
    table.add({QStringLiteral("Reboot Computer"), runRebootComputer, {}});
    table.add({QStringLiteral("Reboot and Resume"), runRebootAndResume, {}});
    for (const char* name : {"Label", "Comment", "Ignore", "Code Folding Region", "Compiler Variable End"})
        table.add({QString::fromLatin1(name), RunNothing, {}});
}

void RunNothing(CommandCall&) {}

} // namespace tarn::setup
