// The dialog manager and "Display Dialog"/"Hide Dialog" in real runs of scripts with
// real dialogs on the offscreen platform.
#include "tests/support/scripted_answerer.h"
#include "setup/dialogs/dialog_handlers.h"
#include "setup/dialogs/property_adapters.h"
#include "setup/engine/language_file.h"
#include "setup/engine/command_call.h"
#include "setup/engine/script_error.h"
#include "tests/setup/dialogs/test_dialogs.h"
#include "tests/setup/dialogs/wizard_fixture.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

namespace {

QString wizardScript()
{
    // ACCEPT starts at FALSE, so the licence rule keeps Next disabled until the box is checked.
    // Counting from 0, the three SetVar lines and Wizard Loop put Welcome at command 4 and Licence
    // at command 5. AFTER is set only once the loop has ended.
    return SetVar("TARGETDIR", "C:\\Program Files\\Tarn") + SetVar("TITLE", "Tarn Suite") + SetVar("ACCEPT", "FALSE")
        + Cmd("Wizard Loop") + Cmd("Display Dialog", {"Welcome", "RES", "TRUE"})
        + Cmd("Display Dialog", {"Licence", "RES", "TRUE"}) + Cmd("End") + SetVar("AFTER", "yes");
}

// Stands in a command that looks at the current dialog from inside the run.
void recordCurrentDialog(CommandCall& call)
{
    // current() can be null when no dialog is current; HANDLE then reads "none" and VISIBLE reads
    // "false", so the test can tell that case from a real handle.
    PoolTemplate* form = dialogs::SessionOf(call.ctx)->current();
    // The test compares this handle with what $WINDOWHANDLE$ gave right after the dialog was
    // shown.
    call.vars().AssignVariable("HANDLE", form ? QString::number(form->windowHandle()) : "none", "test");
    call.vars().AssignVariable("VISIBLE", form && form->isVisible() ? "true" : "false", "test");
}

// Stands in a click on the notification-area icon, noting what was on screen before.
void clickTrayIcon(CommandCall& call)
{
    dialogs::WizardSession& s = *dialogs::SessionOf(call.ctx);
    // This command is placed straight after the Licence Display Dialog, so its own index minus one
    // is that dialog's key. In the script, Welcome is 0, System Tray is 1, Licence is 2 and this
    // call is 3, so it looks up "2".
    PoolTemplate* licence = s.find(QString::number(call.index() - 1));
    // BEFORE is read before the restore and AFTER after it, so the pair shows whether the restore
    // brought the waiting Licence on screen.
    call.vars().AssignVariable("BEFORE", licence->isVisible() ? "shown" : "waiting", "test");
    dialogs::RestoreFromTray(s);
    call.vars().AssignVariable("AFTER", licence->isVisible() ? "shown" : "waiting", "test");
    // FLAG shows whether restoring cleared the session's minimised-to-tray state.
    call.vars().AssignVariable("FLAG", s.minimisedToTray ? "set" : "clear", "test");
}

} // namespace

TEST(WizardDialogs, ADialogShownWhileTheWizardIsInTheTrayWaitsForTheIcon)
{
    WizardRun w;
    w.addDialog("Welcome", kWelcomeForm);
    w.addDialog("Licence", kLicenceForm, kLicenceRules);
    // Under this name the script reaches clickTrayIcon through an ordinary command call.
    w.ctx.commands.add({"Get System Settings", clickTrayIcon, {}});
    // Neither dialog waits. System Tray with TRUE as its first argument sends the wizard to the
    // tray before Licence is displayed, so Licence must stay hidden until the icon is clicked.
    const QString script = Cmd("Display Dialog", {"Welcome", "", "FALSE"}) + Cmd("System Tray", {"TRUE", "", "", ""})
        + Cmd("Display Dialog", {"Licence", "", "FALSE"}) + Cmd("Get System Settings", {"X"})
        + Cmd("System Tray", {"", "", "", "TRUE"});
    ASSERT_EQ(w.run(script), ScriptOutcome::Finished) << w.ctx.lastScriptError.toStdString();
    EXPECT_EQ(w.value("BEFORE"), "waiting");
    EXPECT_EQ(w.value("AFTER"), "shown");
    EXPECT_EQ(w.value("FLAG"), "clear");
}

TEST(WizardDialogs, AWizardLoopGoesBackAndForthAndTheLicenceRuleGuardsNext)
{
    WizardRun w;
    // Welcome is written as a binary design file and Licence as a text form, so the loop reads
    // both kinds.
    w.addDialog("Welcome", kWelcomeForm, {}, /*binary=*/true);
    w.addDialog("Licence", kLicenceForm, kLicenceRules);
    QPoint moved;
    // The four steps walk Welcome, Licence, back to Welcome, then Licence again, and each step
    // ends its wait with Next or Back.
    w.then([&](PoolTemplate& f) {
        // The caption and window title show TARGETDIR and TITLE already expanded from the script's
        // variables.
        EXPECT_EQ(Prop(f, "lblTarget", "Caption"), "Installs into C:\\Program Files\\Tarn");
        EXPECT_TRUE(f.windowTitle().startsWith("Welcome to Tarn Suite"));
        // The new position is kept so the next dialog's position can be compared with it.
        f.move(f.pos() + QPoint(37, 21)); // the user moves the dialog
        moved = f.pos();
        Click(f, "btnNext");
    });
    w.then([&](PoolTemplate& f) {
        EXPECT_EQ(f.pos(), moved); // same size: opens where the user left the last one
        EXPECT_EQ(Prop(f, "btnNext", "Enabled"), "False");
        EXPECT_EQ(Prop(f, "memLicence", "Text"),
                  "Add a license..txt or license.txt file to your project as a support file/creative to display it here.");
        // Back makes the Wizard Loop go back to Welcome instead of going on past End.
        Click(f, "btnBack");
    });
    w.then([&](PoolTemplate& f) {
        EXPECT_EQ(f.self().hint, "Welcome.dfm");
        Click(f, "btnNext");
    });
    w.then([&](PoolTemplate& f) {
        // The waited Welcome stayed on screen until this one replaced it.
        EXPECT_FALSE(w.dialog(4)->isVisible());
        // Each click flips ACCEPT, and the rule file turns Next on or off to match. After three
        // clicks the box is checked, so Next is enabled when it is clicked.
        Click(f, "chkAccept");
        EXPECT_EQ(Prop(f, "btnNext", "Enabled"), "True");
        EXPECT_EQ(w.value("ACCEPT"), "TRUE");
        Click(f, "chkAccept");
        EXPECT_EQ(Prop(f, "btnNext", "Enabled"), "False");
        Click(f, "chkAccept");
        Click(f, "btnNext");
    });
    // The cancel state is added to the failure message to help find why the run did not finish.
    ASSERT_EQ(w.run(wizardScript()), ScriptOutcome::Finished) << w.ctx.lastScriptError.toStdString() << w.services.GetCancelState();
    EXPECT_EQ(w.stepsLeft(), 0);
    EXPECT_EQ(w.value("RES"), "NEXT");
    EXPECT_EQ(w.value("ACCEPT"), "TRUE");
    EXPECT_EQ(w.value("AFTER"), "yes");
}

TEST(WizardDialogs, ASilentRunShowsNothingAndReadsNext)
{
    WizardRun w;
    w.addDialog("Welcome", kWelcomeForm);
    w.addDialog("Licence", kLicenceForm, kLicenceRules);
    // Command-line variables are listed as name and value, so this sets ACCEPT to TRUE without any
    // dialog.
    w.ctx.run.CommandLineVariables = {"ACCEPT", "TRUE"};
    // No steps are queued, so a silent run that waited for any dialog would never end.
    ASSERT_EQ(w.run(wizardScript(), /*silent=*/true), ScriptOutcome::Finished) << w.ctx.lastScriptError.toStdString() << w.services.GetCancelState();
    EXPECT_EQ(w.value("RES"), "NEXT");
    EXPECT_EQ(w.value("ACCEPT"), "TRUE");
}

TEST(WizardDialogs, ADialogWithoutWaitingIsCurrentUntilHidden)
{
    WizardRun w;
    w.addDialog("Welcome", kWelcomeForm);
    w.ctx.commands.add({"Get System Settings", recordCurrentDialog, {}});
    // FALSE means the dialog does not wait: RES becomes NOTMODAL and the script carries on while
    // the dialog stays current. The second Hide Dialog runs with nothing shown and must still let
    // the script finish.
    const QString script = Cmd("Display Dialog", {"Welcome", "RES", "FALSE"}) + SetVar("SHOWN", "$WINDOWHANDLE$")
        + Cmd("Get System Settings", {"X"})
        + Cmd("Hide Dialog") + SetVar("AFTER", "$WINDOWHANDLE$") + Cmd("Hide Dialog");
    ASSERT_EQ(w.run(script), ScriptOutcome::Finished) << w.ctx.lastScriptError.toStdString() << w.services.GetCancelState();
    EXPECT_EQ(w.value("RES"), "NOTMODAL");
    EXPECT_GT(w.value("SHOWN").toLongLong(), 0);
    EXPECT_EQ(w.value("SHOWN"), w.value("HANDLE"));
    EXPECT_EQ(w.value("VISIBLE"), "true");
    // Once the dialog is hidden, both the variable and the context's window handle go back to 0.
    EXPECT_EQ(w.value("AFTER"), "0");
    EXPECT_EQ(w.ctx.CurrentDialogWindow, 0);
}

TEST(WizardDialogs, CancelAsksFirstAndACustomButtonNamesItself)
{
    WizardRun w;
    w.addDialog("Welcome", kWelcomeForm);
    // The answerer gives the two confirmation boxes in order: first No, then Yes.
    tarn::ui::ScriptedAnswerer boxes;
    const QString caption = GetWizardCaption(QString(), false);
    boxes.expect("Are you sure you want to cancel?", caption, tarn::ui::Answer::No);
    boxes.expect("Are you sure you want to cancel?", caption, tarn::ui::Answer::Yes);
    w.then([&](PoolTemplate& f) {
        Click(f, "btnCancel");
        // After "No", the first Display Dialog still waits, and its Cancel button stays usable for
        // a second try.
        EXPECT_EQ(f.result, -1); // "No": the dialog stays
        EXPECT_EQ(Prop(f, "btnCancel", "Enabled"), "True");
        Click(f, "btnCancel");
        // After "Yes", Cancel disables itself, R1 becomes CANCEL and $ABORT$ reads TRUE, which the
        // next command stores in CANCELLED.
        EXPECT_EQ(Prop(f, "btnCancel", "Enabled"), "False");
    });
    w.then([&](PoolTemplate& f) {
        EXPECT_EQ(w.services.GetCancelState(), 1); // showing the next dialog clears the cancel
        // A custom button's result is its control name in capitals, here BTNCUSTOM.
        Click(f, "btnCustom");
    });
    // The third Display Dialog receives $SKIP$, which is true, so it is skipped. No third step is
    // queued, and R3 keeps its old value.
    const QString script = SetVar("SKIP", "true") + SetVar("R3", "old") + Cmd("Display Dialog", {"Welcome", "R1", "TRUE"})
        + Cmd("Set Variable", {"CANCELLED", "$ABORT$"}) + Cmd("Display Dialog", {"Welcome", "R2", "TRUE"})
        + Cmd("Display Dialog", {"Welcome", "R3", "TRUE", "$SKIP$", "", "TRUE"});
    ASSERT_EQ(w.run(script), ScriptOutcome::Finished) << w.ctx.lastScriptError.toStdString() << w.services.GetCancelState();
    EXPECT_EQ(w.value("R1"), "CANCEL");
    EXPECT_EQ(w.value("CANCELLED"), "TRUE");
    EXPECT_EQ(w.value("R2"), "BTNCUSTOM");
    EXPECT_EQ(w.value("R3"), "old"); // skipped: not shown, result untouched
    EXPECT_EQ(w.value("WINDOWHANDLE"), "0");
    EXPECT_EQ(w.stepsLeft(), 0);
}

TEST(WizardDialogs, ADamagedDesignFileStopsTheLoadWithItsReason)
{
    WizardRun w;
    w.addDialog("Welcome", "object Welcome: TPoolTemplate\n  Caption = 'x\nend\n");
    try {
        w.load(Cmd("Display Dialog", {"Welcome", "RES", "TRUE"}));
        FAIL() << "the damaged dialog was loaded";
    } catch (const ScriptError& e) {
        EXPECT_TRUE(e.message().contains("Welcome.dfm is damaged: a string is not closed (line 2)")) << e.message().toStdString();
    }
    WizardRun unknown;
    // A control class the dialogs do not know also stops the load with a ScriptError.
    unknown.addDialog("Welcome", "object Welcome: TPoolTemplate\n  object X: TWebBrowser\n  end\nend\n");
    EXPECT_THROW(unknown.load(Cmd("Display Dialog", {"Welcome", "RES", "TRUE"})), ScriptError);
}

// Any design file's Default and Cancel buttons answer Enter and Escape, and its border
// style decides whether the window can be resized and maximised; none can be closed.
TEST(WizardDialogs, DefaultAndCancelButtonsAnswerEnterAndEscapeAndTheBorderStyleSetsTheFrame)
{
    // %BORDER% is replaced for each dialog. The Tag values 2, 1 and 3 on Back, Next and Cancel
    // give the results BACK, NEXT and CANCEL.
    const QByteArray form = R"(object Keys: TPoolTemplate
  Caption = 'Keys'
  ClientWidth = 300
  ClientHeight = 120
  %BORDER%
  object edtName: TEdit
    Left = 8
    Top = 8
    Width = 280
    Height = 22
    TabOrder = 0
  end
  object btnBack: TButton
    Left = 40
    Top = 80
    Width = 80
    Height = 25
    Caption = '< &Back'
    Tag = 2
    TabOrder = 1
  end
  object btnNext: TButton
    Left = 120
    Top = 80
    Width = 80
    Height = 25
    Caption = '&Next >'
    Default = True
    Tag = 1
    TabOrder = 2
  end
  object btnCancel: TButton
    Left = 210
    Top = 80
    Width = 80
    Height = 25
    Caption = 'Cancel'
    Cancel = True
    Tag = 3
    TabOrder = 3
  end
end
)";
    WizardRun w;
    w.addDialog("Sizeable", QByteArray(form).replace("%BORDER%", "BorderStyle = bsSizeable"));
    // With no BorderStyle line, the dialog gets the fixed frame that the second step checks
    // against ClientWidth and ClientHeight.
    w.addDialog("Fixed", QByteArray(form).replace("%BORDER%", ""));
    tarn::ui::ScriptedAnswerer boxes;
    const QString caption = GetWizardCaption(QString(), false);
    // The first Escape, in the Sizeable step, is answered No. The last Escape, in the third step,
    // is answered Yes, which gives R3 = CANCEL.
    boxes.expect("Are you sure you want to cancel?", caption, tarn::ui::Answer::No);
    boxes.expect("Are you sure you want to cancel?", caption, tarn::ui::Answer::Yes);
    // Keys go straight to the given widget, not to whatever has the focus.
    const auto key = [](QWidget* to, Qt::Key k) { QTest::keyClick(to, k); };
    w.then([&](PoolTemplate& f) {
        EXPECT_TRUE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(f.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_NE(f.minimumSize(), f.maximumSize());
        QWidget* edit = Control(f, "edtName").widget();
        edit->setFocus();
        key(edit, Qt::Key_Escape); // asks; "No" keeps the dialog
        EXPECT_EQ(f.result, -1);
        key(edit, Qt::Key_Return); // from the edit: the default button
    });
    w.then([&](PoolTemplate& f) {
        // A dialog border: fixed at its designed size, no maximise, no close.
        EXPECT_FALSE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(f.windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_EQ(f.minimumSize(), QSize(300, 120));
        EXPECT_EQ(f.maximumSize(), QSize(300, 120));
        // close() reports that the window refused to close, and the dialog stays visible.
        EXPECT_FALSE(f.close());
        EXPECT_TRUE(f.isVisible());
        QWidget* back = Control(f, "btnBack").widget();
        back->setFocus();
        key(back, Qt::Key_Return); // a focused push button takes Enter itself
    });
    w.then([&](PoolTemplate& f) {
        // A disabled default button does not answer.
        Control(f, "btnNext").widget()->setEnabled(false);
        key(Control(f, "edtName").widget(), Qt::Key_Return);
        // Enter with the default button disabled leaves the dialog waiting, so the Escape that
        // follows is what ends it.
        EXPECT_EQ(f.result, -1);
        key(Control(f, "edtName").widget(), Qt::Key_Escape);
    });
    const QString script = Cmd("Display Dialog", {"Sizeable", "R1", "TRUE"}) + Cmd("Display Dialog", {"Fixed", "R2", "TRUE"})
        + Cmd("Display Dialog", {"Fixed", "R3", "TRUE"});
    ASSERT_EQ(w.run(script), ScriptOutcome::Finished) << w.ctx.lastScriptError.toStdString();
    EXPECT_EQ(w.value("R1"), "NEXT");
    EXPECT_EQ(w.value("R2"), "BACK");
    EXPECT_EQ(w.value("R3"), "CANCEL");
    EXPECT_EQ(w.stepsLeft(), 0);
}
