// "MessageBox", "MessageBalloon" and "System Tray": the user is told something outside
// the wizard dialogs, and the wizard goes to the notification area and back.
#include "platform/ui/message_box.h"
#include "setup/dialogs/dialog_handlers.h"
#include "setup/dialogs/command_support.h"
#include "setup/dialogs/wizard_session.h"
#include "setup/engine/command_call.h"
#include "setup/engine/command_table.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/integer_text.h"
#include "setup/engine/translations.h"

#include <cstdio>

namespace tarn::setup::dialogs {

namespace {

using tarn::ui::Answer;
using tarn::ui::Buttons;
using tarn::ui::Icon;



// Only codes 0 to 3 select an icon; any other code gives none.
Icon boxIcon(int code)
{
    switch (code) {
    case 0:
        return Icon::Information;
    case 1:
        return Icon::Question;
    case 2:
        return Icon::Warning;
    case 3:
        return Icon::Critical;
    default:
        return Icon::None;
    }
}

// Code 1 and any unlisted code give a single OK button.
Buttons boxButtons(int code)
{
    switch (code) {
    case 0:
        return Buttons::AbortRetryIgnore;
    case 2:
        return Buttons::OkCancel;
    case 3:
        return Buttons::RetryCancel;
    case 4:
        return Buttons::YesNo;
    case 5:
        return Buttons::YesNoCancel;
    default:
        return Buttons::Ok;
    }
}

// The answer is stored in the script variable as an upper-case word.
QString answerText(Answer a)
{
    switch (a) {
    case Answer::Ok:
        return QStringLiteral("OK");
    case Answer::Cancel:
        return QStringLiteral("CANCEL");
    case Answer::Abort:
        return QStringLiteral("ABORT");
    case Answer::Retry:
        return QStringLiteral("RETRY");
    case Answer::Ignore:
        return QStringLiteral("IGNORE");
    case Answer::Yes:
        return QStringLiteral("YES");
    case Answer::No:
        return QStringLiteral("NO");
    }
    // Reached only for a value outside the enumerators.
    return {};
}

void runMessageBox(CommandCall& call)
{
    // Parameters are the caption (1), text (2), icon code (3), button code (4) and an optional
    // answer variable (5).
    const QString caption = ExpandedLocalizedParameter(call, 1, 1);
    const QString text = ExpandedLocalizedParameter(call, 2, 2);
    // Codes that are no integer raise the conversion error.
    const int icon = RequireScriptInteger(call.param(3));
    const int buttons = RequireScriptInteger(call.param(4));
    // Both codes are converted before this check, so a non-integer code raises its error in a
    // silent run too.
    if (call.ctx.run.SilentMode) {
        // A silent run shows no box, but an error it would have shown is the reason the
        // run ends: the trace log and standard error keep it.
        if (boxIcon(icon) == Icon::Critical) {
            call.ctx.services().WriteTraceLog(text);
            std::fprintf(stderr, "%s\n", qUtf8Printable(text));
        }
        return;
    }
    const Answer answer = tarn::ui::MessageBox(text, caption, boxIcon(icon), boxButtons(buttons), Answer::Ok);
    // The variable is defined when missing, so a script may name a new variable to receive the
    // answer.
    if (!call.param(5).isEmpty()) {
        call.vars().DefineIfMissing(call.param(5), call.actionContext());
        call.vars().AssignVariable(call.param(5), answerText(answer), call.actionContext());
    }
}

// The time-out in seconds, 10 to 30; 10 when it is no integer.
int balloonSeconds(const QString& text)
{
    // Example: "20" gives 20, "5" gives 10, "45" gives 30, and "abc" gives 10.
    return std::clamp(ScriptIntegerOr(text, 10), 10, 30);
}

void runMessageBalloon(CommandCall& call)
{
    WizardSession& s = SessionForCommand(call);
    const QString title = ExpandedLocalizedParameter(call, 1, 1);
    const QString text = ExpandedLocalizedParameter(call, 2, 2);
    // Every parameter is expanded before the silent check, so a silent run still does the
    // expansion.
    const int iconCode = ScriptIntegerOr(call.param(3), 0);
    const int seconds = balloonSeconds(call.param(4));
    if (s.silent())
        return;
    // Code 1 gives a warning, 2 a critical icon, and any other code an information icon.
    const QSystemTrayIcon::MessageIcon icon = iconCode == 1 ? QSystemTrayIcon::Warning
        : iconCode == 2                                     ? QSystemTrayIcon::Critical
                                                            : QSystemTrayIcon::Information;
    QSystemTrayIcon& tray = s.tray();
    // The tooltip is the TITLE variable, or empty when it is not defined.
    tray.setToolTip(s.vars().VariableExists(QStringLiteral("TITLE")) ? s.vars().GetVariableValue(QStringLiteral("TITLE")) : QString());
    tray.show();
    // The time-out is converted to milliseconds.
    tray.showMessage(title, text, icon, seconds * 1000);
}

void restoreWizard(WizardSession& s)
{
    // Only the current dialog is brought back. The flag is cleared even when no dialog is found.
    if (PoolTemplate* current = s.dialogOfWindow(s.ctx.CurrentDialogWindow)) {
        current->showNormal();
        current->raise();
        current->activateWindow();
    }
    s.minimisedToTray = false;
}

void showTrayIcon(WizardSession& s)
{
    QSystemTrayIcon& tray = s.tray();
    tray.setToolTip(s.vars().VariableExists(QStringLiteral("TITLE")) ? s.vars().GetVariableValue(QStringLiteral("TITLE")) : QString());
    tray.show();
}

void runSystemTray(CommandCall& call)
{
    WizardSession& s = SessionForCommand(call);
    // Only exact, upper-case "TRUE" counts. The four flags are handled in order, so flags 1 and 3
    // together hide the wizard and then restore it.
    const auto yes = [&](int k) { return call.param(k) == u"TRUE"; };
    if (yes(1)) {
        if (!s.silent())
            showTrayIcon(s);
        // Without a notification area the wizard is minimised instead of hidden, so
        // that the user can still bring it back.
        if (PoolTemplate* current = s.dialogOfWindow(s.ctx.CurrentDialogWindow)) {
            if (QSystemTrayIcon::isSystemTrayAvailable())
                current->hide();
            else
                current->showMinimized();
        }
        // Set even when no current dialog was found.
        s.minimisedToTray = true;
    }
    if (yes(2) && !s.silent())
        showTrayIcon(s);
    if (yes(3))
        restoreWizard(s);
    if (yes(4)) {
        // The icon is removed before the wizard comes back.
        s.hideTray();
        restoreWizard(s);
    }
}

} // namespace

void AddMessageCommands(CommandTable& table)
{
    // The check rule for parameter 5 goes with runMessageBox, which defines the answer variable
    // only when that parameter is given.
    AddCommand(table, "MessageBox", runMessageBox, {CheckRule::definesWhenNotEmpty(5)});
    AddCommand(table, "MessageBalloon", runMessageBalloon);
    AddCommand(table, "System Tray", runSystemTray);
}

} // namespace tarn::setup::dialogs
