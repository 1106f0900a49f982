// Preparing a dialog binds its controls to the script variables; the user's changes
// flow back through the handlers; the progress refresh updates the current dialog.
#include "setup/dialogs/dialog_binding.h"
#include "setup/dialogs/dialog_handlers.h"
#include "setup/dialogs/folder_tree_model.h"
#include "setup/dialogs/property_adapters.h"
#include "setup/dialogs/vista_glass.h"
#include "setup/engine/script_error.h"
#include "tests/setup/dialogs/wizard_fixture.h"

#include <QAbstractButton>
#include <QDir>
#include <QTest>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QSlider>
#include <QTextEdit>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;
using tarn::setup::dialogs::PrepareDialog;

namespace {

// A form in the design-text format that PrepareDialog binds. Controls are tied to variables by
// Hint, matched without regard to case, so 'netpath' reaches NETPATH. Tag picks a role that
// depends on the class: TARGETDIR for a Tag 2 edit, the licence file for the Tag 2 rich edit, a
// readme text for the Tag 1 memo. When the list is filled its empty design item is dropped, so the
// indexes run A, B, C.
const QByteArray kBindingForm = R"(object Binding: TPoolTemplate
  Caption = 'Setup of $TITLE$'
  ClientWidth = 500
  ClientHeight = 400
  object lblTarget: TLabel
    Caption = 'Target: $TARGETDIR$'
  end
  object edtTarget: TEdit
    Tag = 2
  end
  object edtNet: TEdit
    Hint = 'netpath'
  end
  object memReadme: TMemo
    Tag = 1
  end
  object lstPick: TListBox
    Hint = 'PICK'
    MultiSelect = True
    Items.Strings = (
      'A'
      ''
      'B'
      'C')
  end
  object clbChecks: TCheckListBox
    Hint = 'CHECKS'
    Items.Strings = (
      'One'
      'Two'
      'Three')
  end
  object rbOne: TRzRadioButton
    Hint = 'ONE'
    Caption = 'One'
  end
  object rbTwo: TRzRadioButton
    Hint = 'TWO'
    Caption = 'Two'
  end
  object cmbMode: TComboBox
    Hint = 'MODE'
    Style = csDropDownList
    Items.Strings = (
      'Typical'
      'Full')
  end
  object trkLevel: TTrackBar
    Hint = 'LEVEL'
    Max = 10
  end
  object rchLicence: TRichEdit
    Tag = 2
  end
  object stProgress: TStaticText
    Tag = 1
  end
  object barMain: TProgressBar
    Tag = 1
  end
  object barFollow: TProgressBar
    Tag = 100
    Hint = 'PCT'
  end
  object swfIntro: TFlashFrame
    Tag = 1
    AutoSize = True
  end
  object vgGlass: TVistaGlass
    GlassLeft = 5
    GlassEnabled = True
  end
end
)";

// A single Display Dialog command that names this form. It is command 0 of the loaded script,
// which is why the tests prepare key "0" and read w.dialog(0).
QString bindingScript()
{
    return Cmd("Display Dialog", {"Binding", "RES", "TRUE"});
}

// Builds just enough of a movie for the frame to read its size. After the eight-byte head comes a
// rectangle: a 5-bit field holding 15, then Xmin, Xmax, Ymin and Ymax at 15 bits each, most
// significant bit first. That is 5 + 4 × 15 = 65 bits, padded to 72 bits or 9 bytes, followed by
// 20 zero bytes.
QByteArray movieHeader(quint32 xMax, quint32 yMax)
{
    // "FWS", version, length; then the frame rectangle with 15-bit fields.
    QByteArray bits;
    // Appends the low count bits of value as '0' and '1' characters, highest bit first. For
    // example, put(15, 5) appends "01111".
    auto put = [&](quint32 value, int count) {
        for (int i = count - 1; i >= 0; --i)
            bits += (value >> i) & 1 ? '1' : '0';
    };
    put(15, 5);
    put(0, 15);
    put(xMax, 15);
    put(0, 15);
    put(yMax, 15);
    // Pads with zero bits up to a whole byte; 65 bits become 72.
    while (bits.size() % 8)
        bits += '0';
    QByteArray rect;
    // Each group of eight characters is read as a base-2 number and becomes one byte of the
    // rectangle.
    for (int i = 0; i < bits.size(); i += 8)
        rect += static_cast<char>(bits.mid(i, 8).toUInt(nullptr, 2));
    return QByteArray("FWS\x06\x00\x10\x00\x00", 8) + rect + QByteArray(20, '\0');
}

} // namespace

// Sets the variables, prepares the dialog and checks that each control shows its bound value. It
// then prepares the dialog again after one variable changes.
TEST(DialogBinding, PreparingShowsVariablesDesignTextsAndSupportFiles)
{
    WizardRun w;
    w.addDialog("Binding", kBindingForm);
    // A small RTF licence for the Tag 2 rich edit. The expected text later shows the bold kept as
    // formatting and the \'e9 escape read as é.
    w.addSupportFile("license.rtf", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\b Terms\\b0\\par Use it \\'e9.}");
    // 11000 by 8000 in the rectangle's units. The frame is later expected at 550 by 400, a
    // twentieth of each.
    w.addSupportFile("movie.swf", movieHeader(11000, 8000));
    w.load(bindingScript());
    auto& vars = w.ctx.ScriptVariables;
    vars.AssignVariable("TITLE", "Tarn", "test");
    // The value itself holds doubled backslashes. The Tag 2 edit shows them collapsed to one each,
    // while the label caption keeps them doubled.
    vars.AssignVariable("TARGETDIR", "C:\\\\Program Files\\\\Tarn", "test");
    vars.AssignVariable("NETPATH", "\\\\server\\\\share", "test");
    // $NEWLINE$ separates the checked item texts, so One and Three, items 0 and 2, are checked.
    vars.AssignVariable("CHECKS", "One$NEWLINE$Three", "test");
    // The lower-case value still selects the item "Full".
    vars.AssignVariable("MODE", "full", "test");
    vars.AssignVariable("LEVEL", "7", "test");
    vars.AssignVariable("PICK", "B", "test");
    // Expands the variables into every bound control of the dialog for command 0.
    PrepareDialog(w.session(), "0");
    PoolTemplate& f = *w.dialog(0);

    EXPECT_TRUE(f.windowTitle().startsWith("Setup of Tarn"));
    EXPECT_EQ(Prop(f, "edtTarget", "Text"), "C:\\Program Files\\Tarn");
    EXPECT_EQ(Prop(f, "edtNet", "Text"), "\\\\server\\share"); // a network path keeps its two backslashes
    EXPECT_EQ(Prop(f, "memReadme", "Text"),
              "Add a readme..txt or readme.txt file to your project as a support file/creative to display it here.");
    // The empty design item is gone, so B sits at index 1 and is the current item.
    EXPECT_EQ(Prop(f, "lstPick", "Items"), "A\r\nB\r\nC");
    EXPECT_EQ(static_cast<QListWidget*>(Control(f, "lstPick").widget())->currentItem()->text(), "B");
    auto* checks = static_cast<QListWidget*>(Control(f, "clbChecks").widget());
    EXPECT_EQ(checks->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(checks->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(checks->item(2)->checkState(), Qt::Checked);
    EXPECT_EQ(Prop(f, "cmbMode", "Text"), "Full");
    EXPECT_EQ(Prop(f, "trkLevel", "Position"), "7");
    EXPECT_EQ(Prop(f, "rchLicence", "Text"), QString::fromUtf8("Terms\r\nUse it \xC3\xA9."));
    // Bold from the RTF survives as a font weight in the editor's HTML, not only as plain text.
    EXPECT_TRUE(static_cast<QTextEdit*>(Control(f, "rchLicence").widget())->toHtml().contains("font-weight"));
    // No Flash player: the frame says so and still takes the movie's size.
    EXPECT_EQ(Prop(f, "swfIntro", "Caption"), "Unable to play Flash movie");
    // Even though nothing plays, AutoSize sizes the frame from the movie header: 11000 / 20 = 550
    // and 8000 / 20 = 400.
    EXPECT_EQ(Control(f, "swfIntro").widget()->size(), QSize(550, 400));
    EXPECT_EQ(Prop(f, "vgGlass", "GlassLeft"), "5");
    EXPECT_EQ(Prop(f, "vgGlass", "GlassEnabled"), "True");

    // The design text is restored before each expansion.
    EXPECT_EQ(Prop(f, "lblTarget", "Caption"), "Target: C:\\\\Program Files\\\\Tarn");
    // This time the value has single backslashes. The caption follows the new value, which shows
    // that the first expansion did not overwrite the design caption it expanded from.
    vars.AssignVariable("TARGETDIR", "D:\\Other", "test");
    PrepareDialog(w.session(), "0");
    EXPECT_EQ(Prop(f, "lblTarget", "Caption"), "Target: D:\\Other");
}

// Prepares the dialog with nothing set, then drives each control the way a user would and reads
// back what its handler stored.
TEST(DialogBinding, TheUsersChangesReachTheVariables)
{
    WizardRun w;
    w.addDialog("Binding", kBindingForm);
    w.load(bindingScript());
    PrepareDialog(w.session(), "0");
    PoolTemplate& f = *w.dialog(0);
    auto& vars = w.ctx.ScriptVariables;

    // Clicking one radio button writes TRUE to its own variable and FALSE to its sibling's.
    Click(f, "rbTwo");
    EXPECT_EQ(vars.GetExpandedVariable("ONE"), "FALSE");
    EXPECT_EQ(vars.GetExpandedVariable("TWO"), "TRUE");
    auto* pick = static_cast<QListWidget*>(Control(f, "lstPick").widget());
    // Indexes 0 and 2 are A and C. Each selected item is written followed by $NEWLINE$, so the
    // value ends with a separator.
    pick->item(0)->setSelected(true);
    pick->item(2)->setSelected(true);
    EXPECT_EQ(vars.GetVariableValue("PICK"), "A$NEWLINE$C$NEWLINE$");
    // The handler stores the text exactly as typed, with single backslashes.
    static_cast<QLineEdit*>(Control(f, "edtNet").widget())->setText("E:\\Data");
    EXPECT_EQ(vars.GetVariableValue("NETPATH"), "E:\\Data");
    // The variable gets the item text, not its index.
    static_cast<QComboBox*>(Control(f, "cmbMode").widget())->setCurrentIndex(1);
    EXPECT_EQ(vars.GetVariableValue("MODE"), "Full");
    static_cast<QSlider*>(Control(f, "trkLevel").widget())->setValue(4);
    EXPECT_EQ(vars.GetVariableValue("LEVEL"), "4");
    auto* checks = static_cast<QListWidget*>(Control(f, "clbChecks").widget());
    // CHECKS was never set here, so only item 1 is checked. The value is Two followed by the
    // separator.
    checks->item(1)->setCheckState(Qt::Checked);
    EXPECT_EQ(vars.GetVariableValue("CHECKS"), "Two$NEWLINE$");
}

// A track bar needs a whole number. The value "lots" makes preparation throw ScriptError, and the
// preparing flag must be false again afterwards so the session is not left marked as
// mid-preparation.
TEST(DialogBinding, ATrackBarBoundToNoNumberStopsThePreparation)
{
    WizardRun w;
    w.addDialog("Binding", kBindingForm);
    w.load(bindingScript());
    w.ctx.ScriptVariables.AssignVariable("LEVEL", "lots", "test");
    EXPECT_THROW(PrepareDialog(w.session(), "0"), ScriptError);
    EXPECT_FALSE(w.session().preparing);
}

// The refresh writes only into the dialog whose key is currentKey, which is set here by hand.
TEST(DialogBinding, TheProgressRefreshFollowsTheStoreAndTheVariables)
{
    WizardRun w;
    w.addDialog("Binding", kBindingForm);
    w.load(bindingScript());
    PrepareDialog(w.session(), "0");
    PoolTemplate& f = *w.dialog(0);
    w.session().currentKey = "0";
    // PCT drives barFollow, the Tag 100 bar whose Hint is PCT. "abc" is not a number.
    w.ctx.ScriptVariables.AssignVariable("PCT", "abc", "test");
    // These byte counts lie beyond the range of int. The expected maximum 4882812 and value
    // 2441406 equal 5000000000 and 2500000000 divided by 1024 and truncated.
    w.services.SetProgressStatus("Copying files", 2500000000LL, 5000000000LL, 0);
    // With "$QOPF$" and true, the bar and the status text are taken from the stored status set
    // just above, not from the zero arguments.
    w.services.RefreshProgressDialog("$QOPF$", true, 0, 0, 0);
    auto* bar = static_cast<QProgressBar*>(Control(f, "barMain").widget());
    EXPECT_EQ(bar->maximum(), 4882812);
    EXPECT_EQ(bar->value(), 2441406);
    EXPECT_EQ(Prop(f, "stProgress", "Caption"), "Copying files");
    auto* follow = static_cast<QProgressBar*>(Control(f, "barFollow").widget());
    EXPECT_EQ(follow->value(), 100); // no number: a full bar
    w.ctx.ScriptVariables.AssignVariable("PCT", "40", "test");
    // Any other text takes the bar's figures from the arguments, here 30 of 60, and the follow bar
    // reads PCT again.
    w.services.RefreshProgressDialog("Other", false, 30, 60, 0);
    EXPECT_EQ(follow->value(), 40);
    EXPECT_EQ(bar->maximum(), 60);
    EXPECT_EQ(bar->value(), 30);
    // PROGRESSMODE set to MARQUEE turns the bar into a busy bar with maximum 0. Clearing it brings
    // back the stored range on the next "$QOPF$" refresh.
    w.ctx.ScriptVariables.AssignVariable("PROGRESSMODE", "MARQUEE", "test");
    w.services.RefreshProgressDialog("$QOPF$", false, 0, 0, 0);
    EXPECT_EQ(bar->maximum(), 0); // a busy bar
    w.ctx.ScriptVariables.AssignVariable("PROGRESSMODE", "", "test");
    w.services.RefreshProgressDialog("$QOPF$", false, 0, 0, 0);
    EXPECT_EQ(bar->maximum(), 4882812);
}

namespace {

// A target edit bound to TARGETDIR, a Tag 4 button that the tests click as Browse, and a Tag 1
// HTML viewer. The viewer shows index.htm when the support files hold one.
const QByteArray kFolderForm = R"(object Folder: TPoolTemplate
  object edtTarget: TEdit
    Tag = 2
    Hint = 'TARGETDIR'
  end
  object btnBrowse: TButton
    Tag = 4
  end
  object htmInfo: THTMLViewer
    Tag = 1
  end
end
)";

// Folder chooser hook that answers every browse with D:\Tools without showing a window.
QString chooseToolsFolder(QWidget*)
{
    return "D:\\Tools";
}

} // namespace

// Browsing replaces the part of the target that exists on disk and keeps the part below it.
TEST(DialogBinding, ABrowsedFolderKeepsTheMissingTailOfTheTarget)
{
    WizardRun w;
    w.addDialog("Folder", kFolderForm);
    w.load(Cmd("Display Dialog", {"Folder", "RES", "TRUE"}));
    // Only C:\Program Files exists below the machine root, so Vendor\App is the part of the target
    // beyond the deepest existing folder.
    QDir().mkpath(w.rootNative() + "/drive_c/Program Files");
    w.ctx.ScriptVariables.AssignVariable("TARGETDIR", "C:\\Program Files\\Vendor\\App", "test");
    PrepareDialog(w.session(), "0");
    PoolTemplate& f = *w.dialog(0);
    // FormShow works out missingTail, the part of the target below the deepest folder found on
    // disk.
    dialogs::FormShow(f);
    EXPECT_EQ(f.missingTail, "Vendor\\App");
    // The chooser is set process-wide through SetFolderChooser, so it is reset to nullptr right
    // after the click and cannot reach later tests.
    dialogs::SetFolderChooser(chooseToolsFolder);
    Click(f, "btnBrowse");
    dialogs::SetFolderChooser(nullptr);
    // The missing tail is appended to the chosen folder, D:\Tools plus Vendor\App, and the bound
    // variable gets the same path.
    EXPECT_EQ(Prop(f, "edtTarget", "Text"), "D:\\Tools\\Vendor\\App");
    EXPECT_EQ(w.ctx.ScriptVariables.GetVariableValue("TARGETDIR"), "D:\\Tools\\Vendor\\App");
}

namespace {

// Same as the folder form, but with a Tag 1 directory list that opens at TARGETDIR.
const QByteArray kFolderListForm = R"(object Folder: TPoolTemplate
  object edtTarget: TEdit
    Tag = 2
    Hint = 'TARGETDIR'
  end
  object btnBrowse: TButton
    Tag = 4
  end
  object lstFolders: TDirectoryListBox
    Tag = 1
  end
end
)";

// The folder the chooser makes, as its "Create New Folder" does.
QString g_folderToMake;

// Chooser hook that creates g_folderToMake on disk before returning the matching drive path. The
// list therefore has a new folder to pick up when the chooser closes.
QString makeFreshFolder(QWidget*)
{
    QDir().mkpath(g_folderToMake);
    return "C:\\Data\\Fresh";
}

} // namespace

// A folder made in the folder chooser shows in the page's folder list when the chooser
// closes, below the folder the list had open.
TEST(DialogBinding, AFolderMadeInTheChooserShowsInTheFolderListAtOnce)
{
    WizardRun w;
    w.addDialog("Folder", kFolderListForm);
    w.load(Cmd("Display Dialog", {"Folder", "RES", "TRUE"}));
    QDir().mkpath(w.rootNative() + "/drive_c/Data/Old");
    w.ctx.ScriptVariables.AssignVariable("TARGETDIR", "C:\\Data", "test");
    PrepareDialog(w.session(), "0");
    PoolTemplate& f = *w.dialog(0);
    auto* list = static_cast<QTreeView*>(Control(f, "lstFolders").widget());
    const auto* model = static_cast<const dialogs::FolderTreeModel*>(list->model());
    const QModelIndex data = list->currentIndex();
    // The list opened at TARGETDIR, C:\Data, mapped to drive_c/Data below the machine root.
    ASSERT_EQ(model->NativePathOf(data), w.rootNative() + "/drive_c/Data");
    list->expand(data);
    // Only Old exists at this point.
    ASSERT_EQ(model->rowCount(data), 1);

    g_folderToMake = w.rootNative() + "/drive_c/Data/Fresh";
    dialogs::SetFolderChooser(makeFreshFolder);
    Click(f, "btnBrowse");
    dialogs::SetFolderChooser(nullptr);
    QStringList names;
    for (int row = 0; row < model->rowCount(data); ++row)
        names << model->index(row, 0, data).data().toString();
    // Fresh appears without the list being collapsed, sorted before Old, and the branch stays
    // open.
    EXPECT_EQ(names, QStringList({"Fresh", "Old"}));
    EXPECT_TRUE(list->isExpanded(data));
}

// Back to the front after another window (a file manager where the user made a folder),
// the dialog's folder list shows what is on disk now.
TEST(DialogBinding, ADialogBackInFrontListsItsFoldersAgain)
{
    WizardRun w;
    w.addDialog("Folder", kFolderListForm);
    w.load(Cmd("Display Dialog", {"Folder", "RES", "TRUE"}));
    QDir().mkpath(w.rootNative() + "/drive_c/Data/Old");
    w.ctx.ScriptVariables.AssignVariable("TARGETDIR", "C:\\Data", "test");
    PrepareDialog(w.session(), "0");
    PoolTemplate& f = *w.dialog(0);
    auto* list = static_cast<QTreeView*>(Control(f, "lstFolders").widget());
    const QModelIndex data = list->currentIndex();
    list->expand(data);
    const auto namesBelowData = [list, data] {
        QStringList names;
        for (int row = 0; row < list->model()->rowCount(data); ++row)
            names << list->model()->index(row, 0, data).data().toString();
        return names;
    };
    // The form must really be the active window first. The refresh hangs on it becoming active
    // again later, and qWaitFor gives the window system up to 20 seconds.
    f.show();
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.isActiveWindow(); }, 20000));

    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&elsewhere] { return elsewhere.isActiveWindow(); }, 20000));
    // Fresh is made while the other window is active, and the list must not show it yet. This
    // proves that the later change comes from reactivating the form.
    QDir().mkpath(w.rootNative() + "/drive_c/Data/Fresh");
    EXPECT_EQ(namesBelowData(), QStringList({"Old"}));
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&f] { return f.isActiveWindow(); }, 20000));
    // Only reactivating the form brought Fresh into the list.
    EXPECT_EQ(namesBelowData(), QStringList({"Fresh", "Old"}));
    f.hide();
}

namespace {

// Geometry matters here. edtTarget ends at y 32 and lblDone at 80, each with free space below.
// edtCrowded ends at 144 and btnBelow starts at 146. lblOther's caption names no variable.
const QByteArray kDestinationForm = R"(object Destination: TPoolTemplate
  ClientWidth = 400
  ClientHeight = 200
  object edtTarget: TEdit
    Left = 8
    Top = 8
    Width = 380
    Height = 24
    Tag = 2
    Hint = 'TARGETDIR'
  end
  object lblDone: TLabel
    Left = 8
    Top = 60
    Width = 380
    Height = 20
    Caption = 'Installs into $TARGETDIR$'
  end
  object lblOther: TLabel
    Left = 100
    Top = 176
    Width = 380
    Height = 20
    Caption = 'Nothing of a folder'
  end
  object edtCrowded: TEdit
    Left = 8
    Top = 120
    Width = 380
    Height = 24
    Tag = 2
  end
  object btnBelow: TButton
    Left = 8
    Top = 146
    Width = 80
    Height = 26
  end
end
)";

} // namespace

// A page that shows the destination folder also says where it is on disk, beneath the
// edit box (following what is typed) and beneath a label naming it, where there is room.
TEST(DialogBinding, TheDestinationFolderIsAlsoShownOnDiskWhereThePageHasRoom)
{
    WizardRun w;
    w.addDialog("Destination", kDestinationForm);
    w.load(Cmd("Display Dialog", {"Destination", "RES", "TRUE"}));
    w.ctx.ScriptVariables.AssignVariable("TARGETDIR", "C:\\Program Files\\Vendor", "test");
    PrepareDialog(w.session(), "0");
    PoolTemplate& f = *w.dialog(0);
    // Finds the on-disk note made for a control. Its object name is nativeLocationOf_ followed by
    // the control's name.
    const auto note = [&f](const char* control) {
        return f.findChild<QLabel*>(QStringLiteral("nativeLocationOf_") + QLatin1String(control));
    };
    // Drive C maps to drive_c below the machine root, written with forward slashes.
    const QString onDisk = "On disk: " + w.rootNative() + "/drive_c/Program Files/Vendor";
    ASSERT_TRUE(note("edtTarget"));
    EXPECT_TRUE(note("edtTarget")->isVisibleTo(&f));
    EXPECT_EQ(note("edtTarget")->toolTip(), onDisk);
    // The note sits below the edit's bottom edge.
    EXPECT_GT(note("edtTarget")->y(), Control(f, "edtTarget").widget()->geometry().bottom());
    ASSERT_TRUE(note("lblDone"));
    EXPECT_TRUE(note("lblDone")->isVisibleTo(&f));
    EXPECT_EQ(note("lblDone")->toolTip(), onDisk);
    // A label whose caption names no folder variable gets no note at all.
    EXPECT_FALSE(note("lblOther"));
    // A button right beneath: no room for the note.
    ASSERT_TRUE(note("edtCrowded"));
    // The edit is bound by Tag 2, so it gets a note, but the note stays hidden: 146 − 144 leaves
    // only two pixels.
    EXPECT_FALSE(note("edtCrowded")->isVisibleTo(&f));

    auto* target = static_cast<QLineEdit*>(Control(f, "edtTarget").widget());
    // Each typed text paired with the tooltip expected for it. An empty tooltip means the note is
    // hidden.
    const struct {
        const char* typed;
        QString shown;
    } typing[] = {
        {"D:\\Tools", "On disk: " + w.rootNative() + "/drive_d/Tools"},
        {"Z:\\opt\\app", "On disk: /opt/app"},
        {"Tools", QString()},
        {"\\\\server\\share", QString()},
    };
    // D: maps to drive_d below the root and Z: to the file system's own root. A bare relative name
    // or a network path has no place on disk, so the note hides.
    for (const auto& t : typing) {
        SCOPED_TRACE(t.typed);
        target->setText(QString::fromLatin1(t.typed));
        EXPECT_EQ(note("edtTarget")->toolTip(), t.shown);
        EXPECT_EQ(note("edtTarget")->isVisibleTo(&f), !t.shown.isEmpty());
    }
}

TEST(DialogBinding, AMetaRefreshLoadsTheNextPageFromTheDialogFolder)
{
    WizardRun w;
    w.addDialog("Folder", kFolderForm);
    w.addSupportFile("index.htm", "<html><head><meta http-equiv=\"refresh\" content=\"0; url=next%20page.htm\"></head>"
                                  "<body>First</body></html>");
    w.addSupportFile("next page.htm", "<html><head><title>Second page</title></head><body>Second</body></html>");
    w.load(Cmd("Display Dialog", {"Folder", "RES", "TRUE"}));
    PrepareDialog(w.session(), "0");
    PoolTemplate& f = *w.dialog(0);
    // The refresh in index.htm arms the form's metaTimer. The loop then waits at most 50 × 10 ms
    // for it to fire and stop.
    EXPECT_TRUE(f.metaTimer.isActive());
    for (int i = 0; i < 50 && f.metaTimer.isActive(); ++i)
        QTest::qWait(10);
    // The url's %20 was decoded to reach next page.htm, and that page's title replaced the window
    // title.
    EXPECT_TRUE(static_cast<QTextEdit*>(Control(f, "htmInfo").widget())->toPlainText().contains("Second"));
    EXPECT_EQ(f.windowTitle(), "Second page");
}

TEST(DialogBinding, PathControlsFollowTheVariablesTheirValuesNameAsTheUserTypes)
{
    WizardRun w;
    w.addDialog("Paths", R"(object Paths: TPoolTemplate
  object edtTarget: TEdit
    Hint = 'TARGETDIR'
  end
  object edtBin: TEdit
    Tag = 100
    Hint = 'BINDIR'
  end
  object edtUnbound: TEdit
    Tag = 100
    Hint = 'NOSUCHVARIABLE'
    Text = 'kept'
  end
end
)");
    w.load(Cmd("Display Dialog", {"Paths", "RES", "TRUE"}));
    w.ctx.ScriptVariables.AssignVariable("TARGETDIR", "C:\\Tarn", "test");
    // BINDIR holds $TARGETDIR$ unexpanded, and the value itself has two backslashes before bin.
    w.ctx.ScriptVariables.AssignVariable("BINDIR", "$TARGETDIR$\\\\bin", "test");
    PrepareDialog(w.session(), "0");
    PoolTemplate& f = *w.dialog(0);
    auto* target = static_cast<QLineEdit*>(Control(f, "edtTarget").widget());
    // Typing into the bound edit writes TARGETDIR, then refreshes every Tag 100 edit from its own
    // variable.
    target->setText("D:\\Tools");
    EXPECT_EQ(w.ctx.ScriptVariables.GetVariableValue("TARGETDIR"), "D:\\Tools");
    // "$TARGETDIR$\\bin" expands to D:\Tools followed by \\bin, and the edit shows it with the
    // backslashes collapsed.
    EXPECT_EQ(Prop(f, "edtBin", "Text"), "D:\\Tools\\bin");
    // NOSUCHVARIABLE names no variable, so the design text stays.
    EXPECT_EQ(Prop(f, "edtUnbound", "Text"), "kept");
    // The path refresh wrote the Tag-100 edit without its own handler writing back.
    EXPECT_EQ(w.ctx.ScriptVariables.GetVariableValue("BINDIR"), "$TARGETDIR$\\\\bin");
}
