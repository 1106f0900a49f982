// The script commands "Display Dialog" and "Hide Dialog".
#include "setup/dialogs/dialog_binding.h"
#include "setup/engine/script_variables.h"
#include "setup/engine/script_check.h"
#include "setup/dialogs/wizard_dialog_manager.h"
#include "setup/dialogs/command_support.h"
#include "setup/dialogs/wizard_session.h"
#include "setup/engine/command_call.h"
#include "setup/engine/command_table.h"
#include "setup/engine/script_error.h"

namespace tarn::setup::dialogs {

namespace {

// Context label passed with each variable assignment that Display Dialog makes.
const QString kDisplayDialogContext = QStringLiteral("Display Dialog");


// Records the window both in the execution context, where later lookups find the current dialog,
// and in WINDOWHANDLE as decimal text; 0 means no dialog left open.
void publishWindow(CommandCall& call, qintptr window, const QString& context)
{
    call.ctx.CurrentDialogWindow = window;
    call.vars().AssignVariable(QStringLiteral("WINDOWHANDLE"), QString::number(window), context);
}

// Maps a ShowDialog result code to the text stored in the result variable, e.g. 6 -> "NEXT" and 8
// with custom "Finish" -> "FINISH"; any unlisted code yields an empty string.
QString resultText(qintptr result, const QString& custom)
{
    switch (result) {
    case 0:
        return QStringLiteral("NOTMODAL");
    case 2:
        return QStringLiteral("CANCEL");
    case 6:
        return QStringLiteral("NEXT");
    case 7:
        return QStringLiteral("BACK");
    case 8:
        return custom.toUpper();
    default:
        return QString();
    }
}

void runDisplayDialog(CommandCall& call)
{
    WizardSession& s = SessionForCommand(call);
    // Parameter 4 names a condition variable, bare or as $NAME$; when its boolean value equals
    // parameter 6 the whole command is skipped, e.g. "$SKIP$" with expected true and SKIP true
    // returns at once.
    const QString skip = call.param(4);
    if (!skip.isEmpty()) {
        const bool expected = ScriptTextToBool(call.param(6));
        // The size check keeps a lone "$" from being taken as a wrapped name.
        const QString name = skip.size() > 1 && skip.startsWith(u'$') && skip.endsWith(u'$') ? skip.mid(1, skip.size() - 2) : skip;
        if (ScriptTextToBool(call.vars().GetVariableValue(name)) == expected)
            return;
    }
    // The command's index is the dialog key, so preparing, showing and the later release all use
    // the same key.
    const QString key = QString::number(call.index());
    // The dialog kept by the previous waiting call is released only now, just before the next one
    // is prepared.
    if (s.hasReleaseKey) {
        ReleaseDialog(s, s.releaseKey);
        s.hasReleaseKey = false;
    }
    // The dialog on screen stops repainting while the next one is prepared; repainting is turned
    // back on whether preparing succeeds or throws, and the exception is rethrown.
    PoolTemplate* previous = s.dialogOfWindow(call.ctx.CurrentDialogWindow);
    if (previous)
        previous->setUpdatesEnabled(false);
    try {
        PrepareDialog(s, key);
    } catch (...) {
        if (previous)
            previous->setUpdatesEnabled(true);
        throw;
    }
    if (previous)
        previous->setUpdatesEnabled(true);

    QString custom;
    qintptr result = 0;
    FlowState& flow = call.ctx.exec.flow;
    const bool inWizard = flow.wizard;
    // Inside a wizard the dialog is always shown waiting, and its key is kept for release by the
    // next Display Dialog.
    if (inWizard) {
        result = call.ctx.services().ShowDialog(key, &custom, true);
        s.releaseKey = key;
        s.hasReleaseKey = true;
    } else {
        const bool wait = ScriptTextToBool(call.param(3));
        result = call.ctx.services().ShowDialog(key, &custom, wait);
        // A waiting dialog leaves no window open, so WINDOWHANDLE becomes 0; a non-waiting call
        // gets its window back as result, publishes it and resets result to 0 so the result
        // variable reads NOTMODAL.
        if (wait) {
            publishWindow(call, 0, kDisplayDialogContext);
            s.releaseKey = key;
            s.hasReleaseKey = true;
        } else {
            publishWindow(call, result, kDisplayDialogContext);
            result = 0;
        }
    }
    // Parameter 2 optionally names the variable that receives the result text; it is defined first
    // when missing.
    if (!call.param(2).isEmpty()) {
        call.vars().DefineIfMissing(call.param(2), call.actionContext());
        call.vars().AssignVariable(call.param(2), resultText(result, custom), call.actionContext());
    }
    // The wizard direction follows the button: CANCEL 0, NEXT 1, BACK -1; any other result leaves
    // it unchanged.
    if (inWizard) {
        if (result == 2)
            flow.wizardDirection = 0;
        else if (result == 6)
            flow.wizardDirection = 1;
        else if (result == 7)
            flow.wizardDirection = -1;
    }
}

void runHideDialog(CommandCall& call)
{
    WizardSession& s = SessionForCommand(call);
    HideDialogs(s, QStringLiteral("temp"));
    publishWindow(call, 0, QStringLiteral("Hide Dialog"));
}

// Check-time test: a condition variable given in parameter 4 must already exist under its plain
// name.
std::optional<QString> checkDisplayDialogResult(CheckCall& call)
{
    const QString variable = call.param(4);
    if (!variable.isEmpty() && !call.ctx.ScriptVariables.VariableExists(PlainVariableName(variable)))
        return QStringLiteral("Variable not defined: ") + variable;
    return std::nullopt;
}

} // namespace

void AddComponentCommands(CommandTable& table);
void AddMessageCommands(CommandTable& table);

void AddDialogCommands(CommandTable& table)
{
    // Parameter 1, the dialog name, is required; parameter 2, when given, counts as a variable
    // this command defines.
    AddCommand(table, "Display Dialog", runDisplayDialog,
               {CheckRule::required(1, QStringLiteral("Dialog name not specified")), CheckRule::definesWhenNotEmpty(2),
                CheckRule::customCheck(checkDisplayDialogResult)});
    AddCommand(table, "Hide Dialog", runHideDialog);
    AddComponentCommands(table);
    AddMessageCommands(table);
}

} // namespace tarn::setup::dialogs
