/*
 * Runs the named event handlers of wizard dialog controls: RunDialogHandler picks the behaviour by
 * handler name, copies the control's value into the variable its Hint names, then reapplies the
 * dialog rules and refreshes feature texts or path controls. Button clicks choose their action by
 * Tag, setting the form's result code or opening a folder chooser that SetFolderChooser can
 * replace. The session's preparing flag stops value-change handlers, and RefreshPathControls
 * raises it itself so that filling controls from variables does not write back. FormShow records
 * the expanded TARGETDIR and the tail of it that does not yet exist, which SetBrowsedFolder
 * appends to a browsed folder.
 */
#include "setup/dialogs/dialog_handlers.h"

#include "platform/paths/paths.h"
#include "platform/ui/message_box.h"
#include "setup/dialogs/destination_check.h"
#include "setup/dialogs/dialog_rules.h"
#include "setup/dialogs/dialog_texts.h"
#include "setup/dialogs/feature_tree.h"
#include "setup/dialogs/folder_controls.h"
#include "setup/dialogs/html_viewer.h"
#include "setup/dialogs/property_adapters.h"
#include "setup/dialogs/wizard_session.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/language_file.h"
#include "setup/shell/shell_services.h"

#include <QApplication>
#include <QAbstractButton>
#include <QComboBox>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QSlider>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>

namespace tarn::setup::dialogs {

namespace {

using C = ControlClass;

// Returns the chosen folder in Windows form, or an empty string when the folder dialog is
// cancelled.
QString chooseFolderWithDialog(QWidget* owner)
{
    const QString native = QFileDialog::getExistingDirectory(owner);
    return native.isEmpty() ? QString() : tarn::paths::toWindows(native);
}

// Folder chooser used by the Tag 4 and Tag 6 buttons.
FolderChooser g_chooser = chooseFolderWithDialog;

// Example: "C:\App" becomes "C:\App\"; "C:\App\" is returned unchanged.
QString withTrailingBackslash(const QString& p)
{
    return p.endsWith(u'\\') ? p : p + u'\\';
}

// A control without a Hint is not bound and its value is dropped; otherwise the upper-cased Hint
// is the variable name.
void assign(PoolTemplate& form, const DialogControl& c, const QString& value, const QString& context)
{
    if (c.hint.isEmpty())
        return;
    form.session().vars().AssignVariable(c.hint.toUpper(), value, context);
}

void rules(PoolTemplate& form)
{
    ApplyDialogRules(form);
}

void featureTexts(PoolTemplate& form)
{
    RefreshFeatureTexts(form.session(), form);
}

// Focus goes to the control on the dialog whose tab order is exactly one higher; controls inside
// containers are not candidates, and when none matches the focus stays.
void focusNextOnDialog(PoolTemplate& form, const DialogControl& c)
{
    for (const auto& other : form.controls())
        if (other->onDialog() && other->tabOrder == c.tabOrder + 1 && other->widget()) {
            other->widget()->setFocus();
            return;
        }
}

// Each checked (or selected) item is followed by the $NEWLINE$ token, so items "A" and "B" give
// "A$NEWLINE$B$NEWLINE$"; none gives an empty string.
QString checkedOrSelectedLines(QListWidget* list, bool checked)
{
    QString out;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (checked ? item->checkState() == Qt::Checked : item->isSelected())
            out += item->text() + QStringLiteral("$NEWLINE$");
    }
    return out;
}

// The button family: one behaviour chosen by the sender's Tag.
void buttonClick(PoolTemplate& form, DialogControl& c, const QString& handler)
{
    WizardSession& s = form.session();
    // The result is reset first, so a click while preparing or on an unhandled Tag leaves -1.
    form.result = -1;
    if (s.preparing)
        return;
    // Only these two handlers ignore an empty choice for Tag 4; for the others an empty folder
    // goes on and clears the Tag 2 edits.
    const bool skipsEmptyChoice = handler == u"Button1Click" || handler == u"RzBmpButton1Click";
    switch (c.tag) {
    case 1:
        // A folder the installation would refuse is refused here, with its reason.
        if (!RefuseUnusableDestination(form))
            form.result = 6;
        break;
    case 2:
        form.result = 7;
        break;
    case 3: {
        // A running installer waits for the answer: it must not finish behind the question.
        // The question is closed on every way out, so the installer never waits for ever.
        struct OpenQuestion {
            ProgressStatus& progress;
            bool cancel = false;
            ~OpenQuestion() { progress.endCancelQuestion(cancel); }
        } question{s.shell.progress};
        s.shell.progress.beginCancelQuestion();
        const auto answer = tarn::ui::MessageBox(s.ctx.messages.text(40), GetWizardCaption(s.ctx.wizardTitle, s.ctx.wizardTitleOnly),
                                                 tarn::ui::Icon::Question, tarn::ui::Buttons::YesNo, tarn::ui::Answer::No);
        // Only Yes counts as cancelling; the flag is set before the guard's destructor hands it to
        // the progress.
        question.cancel = answer == tarn::ui::Answer::Yes;
        if (answer == tarn::ui::Answer::Yes) {
            if (c.widget())
                c.widget()->setEnabled(false);
            form.result = 2;
        }
        break;
    }
    case 4: {
        // The folder controls are listed again after the chooser closes, whether or not a folder
        // was chosen.
        const QString folder = g_chooser(&form);
        ListFolderControlsAgain(form);
        if (!folder.isEmpty() || !skipsEmptyChoice)
            SetBrowsedFolder(form, folder);
        break;
    }
    // Tag 5 reports result 8 and keeps the control's name as the custom result.
    case 5:
        form.result = 8;
        form.customResult = c.name();
        break;
    case 6: {
        const QString folder = g_chooser(&form);
        ListFolderControlsAgain(form);
        // Tag 6 writes the folder to the variable named after this control, not after its Hint.
        if (!folder.isEmpty())
            SetCustomDirectoryEditText(form, folder, c.name());
        break;
    }
    default:
        break;
    }
    // Rules are reapplied after every click outside preparation, also for Tags with no action.
    rules(form);
}

// Shared by the file and folder controls: the value goes to the Hint variable, the Tag 100
// controls are refilled, and a Tag 1 control also hands its folder to the Tag 2 edits.
void pathControlChanged(PoolTemplate& form, DialogControl& c, const QString& value, const QString& browsed,
                        const QString& handler)
{
    assign(form, c, value, handler);
    RefreshPathControls(form);
    if (c.tag == 1)
        SetBrowsedFolder(form, browsed);
    rules(form);
}

void hotSpotClick(PoolTemplate& form, DialogControl& c, const QString& link)
{
    WizardSession& s = form.session();
    auto* browser = static_cast<QTextBrowser*>(c.widget());
    // The link is resolved against the page the viewer shows, kept in its tarnPage property, and
    // the dialog folder.
    const LinkTarget target = ResolveLink(link, browser->property("tarnPage").toString(), s.dialogFolderNative);
    switch (target.kind) {
    case LinkTarget::Kind::WebAddress:
    case LinkTarget::Kind::MailAddress:
        QDesktopServices::openUrl(QUrl(target.target));
        break;
    case LinkTarget::Kind::Page:
        LoadHtmlFile(form, c, target.target);
        break;
    case LinkTarget::Kind::Sound:
    case LinkTarget::Kind::Ignore:
        break; // no sound player; links to programs or outside the folder lead nowhere
    }
}

void metaRefresh(PoolTemplate& form, DialogControl& c, const EventArgs& args)
{
    WizardSession& s = form.session();
    const QString target = MetaRefreshTarget(args.link, s.dialogFolderNative);
    if (target.isEmpty())
        return;
    // The viewer and its page are kept so that MetaTimerTimer can drop the refresh when the viewer
    // shows another page by then.
    s.metaTarget = target;
    s.metaViewer = c.widget();
    s.metaViewerFile = c.widget()->property("tarnPage").toString();
    // Negative delays are clamped to 0; 3 seconds start the timer with 3000 ms.
    form.metaTimer.start(std::max(0, args.delaySeconds) * 1000);
}

} // namespace

void SetFolderChooser(FolderChooser chooser)
{
    // A null chooser brings back the Qt folder dialog.
    g_chooser = chooser ? chooser : chooseFolderWithDialog;
}

void RunDialogHandler(const QString& h, PoolTemplate& form, DialogControl& c, const EventArgs& args)
{
    WizardSession& s = form.session();
    if (h == u"Label1Click" || h == u"Button1Click" || h == u"BitBtn1Click" || h == u"SpeedButton1Click"
        || h == u"Image1Click" || h == u"RzBmpButton1Click" || h == u"Shape1MouseUp") {
        buttonClick(form, c, h);
        return;
    }
    // Handlers that run also while preparing.
    if (h == u"MaskEdit1KeyUp") {
        // A mask edit is full when its mask is satisfied (or its maximum length reached)
        // and nothing is selected.
        auto* edit = qobject_cast<QLineEdit*>(c.widget());
        // With an input mask, full means acceptable input; without one, a maxLength of 0 never
        // counts as full. Example: maxLength 5 and text "12345" is full.
        const bool full = !edit->inputMask().isEmpty() ? edit->hasAcceptableInput()
                                                        : c.maxLength > 0 && edit->text().size() >= c.maxLength;
        if (edit->selectionLength() == 0 && full)
            focusNextOnDialog(form, c);
        return;
    }
    if (h == u"CheckListBox1ClickCheck") {
        auto* list = static_cast<QListWidget*>(c.widget());
        // A Tag 1 check list drives the component selection instead of a variable.
        if (c.tag == 1) {
            ApplyComponentCheckList(s, c);
            featureTexts(form);
        } else {
            assign(form, c, checkedOrSelectedLines(list, true), h);
        }
        rules(form);
        return;
    }
    if (h == u"TreeView1MouseUp" || h == u"TreeView1KeyUp") {
        auto* tree = static_cast<QTreeWidget*>(c.widget());
        QTreeWidgetItem* node = tree->currentItem();
        // A node without a component index, with an index outside ComponentNames, or whose
        // component or a parent is locked opens no menu.
        const int p = NodeComponent(node);
        if (!node || p < 0 || p >= s.shell.components.ComponentNames.size())
            return;
        if (IsComponentOrParentListed(s.shell.components.LockedComponents, s.shell.components.ComponentNames.at(p)))
            return;
        QPoint at;
        if (h == u"TreeView1MouseUp") {
            const QRect rect = tree->visualItemRect(node);
            // Without a valid icon size 16 pixels are assumed; the hit area ends 4 pixels past the
            // icon.
            const int iconWidth = tree->iconSize().isValid() ? tree->iconSize().width() : 16;
            // Only a release over the node's picture opens the menu.
            if (!rect.contains(args.position) || args.position.x() > rect.left() + iconWidth + 4)
                return;
            at = QCursor::pos();
        } else {
            // Only key code 93 opens the menu, placed at the node's bottom-right corner.
            if (args.key != 93)
                return;
            at = tree->viewport()->mapToGlobal(tree->visualItemRect(node).bottomRight());
        }
        ShowFeatureMenu(s, form, c, node, at);
        rules(form);
        return;
    }
    // The viewer's own events are no value changes: they run also while preparing.
    if (h == u"htmlLite1HotSpotClick") {
        hotSpotClick(form, c, args.link);
        return;
    }
    if (h == u"htmlLite1MetaRefresh") {
        metaRefresh(form, c, args);
        return;
    }
    // Everything below is a value change and is ignored while preparing, so filling controls from
    // variables does not write back.
    if (s.preparing)
        return;
    QWidget* w = c.widget();
    if (h == u"Edit1Change" || h == u"MaskEdit1Change") {
        const QString text = static_cast<QLineEdit*>(w)->text();
        assign(form, c, text, h);
        featureTexts(form);
        RefreshPathControls(form);
        rules(form);
        // Only plain edits move on at the maximum length; mask edits move on in their KeyUp
        // handler.
        if (h == u"Edit1Change" && c.maxLength > 0 && text.size() >= c.maxLength)
            focusNextOnDialog(form, c);
    } else if (h == u"Memo1Change" || h == u"RichEdit1Change") {
        assign(form, c, TextToNewlineTokens(ControlText(c)), h);
        featureTexts(form);
        rules(form);
    } else if (h == u"CheckBox1Click") {
        assign(form, c, BoolToScriptText(static_cast<QAbstractButton*>(w)->isChecked()), h);
        rules(form);
    } else if (h == u"RadioButton1Click") {
        // Every hinted radio button is written, so the one just unchecked updates its variable
        // too.
        for (const auto& other : form.controls())
            if (other->is(C::RadioButton) && !other->hint.isEmpty())
                assign(form, *other, BoolToScriptText(static_cast<QAbstractButton*>(other->widget())->isChecked()), h);
        rules(form);
    } else if (h == u"ListBox1Click") {
        assign(form, c, checkedOrSelectedLines(static_cast<QListWidget*>(w), false), h);
        rules(form);
    } else if (h == u"ComboBox1Click" || h == u"ComboBox1Change") {
        assign(form, c, static_cast<QComboBox*>(w)->currentText(), h);
        rules(form);
    } else if (h == u"TrackBar1Change") {
        assign(form, c, QString::number(static_cast<QSlider*>(w)->value()), h);
        rules(form);
    } else if (h == u"CheckListBox1Click") {
        auto* list = static_cast<QListWidget*>(w);
        // Only a Tag 1 list selects a feature, by the current item's text.
        if (list->currentItem() && c.tag == 1) {
            form.selectedFeature = list->currentItem()->text();
            featureTexts(form);
        }
        rules(form);
    } else if (h == u"TreeView1Change") {
        QTreeWidgetItem* node = static_cast<QTreeWidget*>(w)->currentItem();
        if (node) {
            assign(form, c, node->text(0), h);
            if (c.tag == 1) {
                // For a Tag 1 tree the node path, not its text, names the selected feature.
                form.selectedFeature = NodePath(node);
                featureTexts(form);
            }
        }
        rules(form);
    } else if (h == u"FileListBox1Change") {
        const QString file = SelectedPath(c);
        c.fileName = file;
        // The browsed folder is the file's folder with its backslash, e.g. "C:\A\b.txt" gives
        // "C:\A\"; a path without a backslash gives an empty folder.
        pathControlChanged(form, c, file, file.left(file.lastIndexOf(u'\\') + 1), h);
    } else if (h == u"DirectoryListBox1Change" || h == u"PTShellTree1Change" || h == u"PTShellCombo1Change") {
        const QString path = SelectedPath(c);
        c.directory = path;
        pathControlChanged(form, c, path, path, h);
    } else if (h == u"DriveComboBox1Change") {
        // The selection is a drive letter, e.g. "D" becomes "D:\".
        const QString drive = SelectedPath(c) + QStringLiteral(":\\");
        pathControlChanged(form, c, drive, drive, h);
    } else if (h == u"PTShellList1Change") {
        // Only a selection change carries a path; other list events change nothing.
        const QString path = args.selectionChange ? SelectedPath(c) : QString();
        if (!path.isEmpty())
            pathControlChanged(form, c, path, path, h);
    }
}

void SetBrowsedFolder(PoolTemplate& form, const QString& folder)
{
    // Example: recordedTarget "C:\Programs\Tarn\App" with tail "Tarn\App"; browsing "D:\Work"
    // gives "D:\Work\Tarn\App", browsing "C:\Programs\Tarn" keeps the target, and an empty folder
    // empties the edits.
    QString text = form.recordedTarget.isEmpty() ? folder : form.recordedTarget;
    if (folder.isEmpty())
        text.clear();
    else if (!text.startsWith(folder, Qt::CaseInsensitive))
        text = withTrailingBackslash(folder) + form.missingTail;
    for (const auto& c : form.controls())
        if (c->is(C::Edit) && c->tag == 2) {
            static_cast<QLineEdit*>(c->widget())->setText(text);
            form.fire(*c, kOnChange); // its bound variable follows, also when the text stayed
        }
    featureTexts(form);
    rules(form);
}

void SetCustomDirectoryEditText(PoolTemplate& form, const QString& folder, const QString& controlName)
{
    // The value always ends with a backslash.
    form.session().vars().AssignVariable(controlName.toUpper(), withTrailingBackslash(folder), QStringLiteral("SetCustomDirectoryEditText"));
    featureTexts(form);
    RefreshPathControls(form);
    rules(form);
}

void ListFolderControlsAgain(PoolTemplate& form)
{
    for (const auto& c : form.controls())
        if (IsFolderControl(c->cls()))
            ListAgain(*c);
}

void RefreshPathControls(PoolTemplate& form)
{
    WizardSession& s = form.session();
    // The previous flag is restored rather than cleared, so a call made while preparing leaves it
    // raised.
    const bool wasPreparing = s.preparing;
    s.preparing = true;
    for (const auto& c : form.controls()) {
        // Only Tag 100 controls with a Hint whose variable exists are filled; a file or folder
        // missing on disk leaves its control unchanged.
        if (c->tag != 100 || c->hint.isEmpty() || !s.vars().VariableExists(c->hint.toUpper()))
            continue;
        const QString value = s.vars().ExpandPath(s.vars().GetVariableValue(c->hint.toUpper()));
        switch (c->cls()) {
        case C::Edit:
        case C::MaskEdit:
            SetControlText(*c, value);
            break;
        case C::FileListBox:
            if (WindowsFileExists(value))
                SelectFile(*c, value);
            break;
        case C::DirectoryListBox:
        case C::ShellTree:
        case C::ShellList:
        case C::ShellCombo:
            if (WindowsFolderExists(value))
                ShowFolder(*c, value);
            break;
        case C::DriveComboBox:
            // The drive combo takes the first character as the drive, e.g. "E:\Data" shows "E:\".
            if (!value.isEmpty() && WindowsFolderExists(value.left(1) + QStringLiteral(":\\")))
                ShowFolder(*c, value.left(1) + QStringLiteral(":\\"));
            break;
        default:
            break;
        }
    }
    s.preparing = wasPreparing;
}

void FormShow(PoolTemplate& form)
{
    WizardSession& s = form.session();
    form.recordedTarget = s.vars().VariableExists(QStringLiteral("TARGETDIR"))
        ? s.vars().ExpandPath(s.vars().GetVariableValue(QStringLiteral("TARGETDIR")))
        : QString();
    const QString deepest = DeepestExistingFolder(form.recordedTarget);
    // Example: target "C:\Programs\Tarn\App" with deepest existing "C:\Programs" leaves tail
    // "Tarn\App"; with nothing existing the tail is empty.
    form.missingTail = deepest.isEmpty() ? QString() : form.recordedTarget.mid(withTrailingBackslash(deepest).size());
}

bool FormCloseQuery(PoolTemplate& form)
{
    // Without closePermission the close is always refused, and the wizard is brought back from the
    // tray or its current dialog shown.
    if (form.closePermission)
        return true;
    WizardSession& s = form.session();
    if (s.trayVisible()) {
        RestoreFromTray(s);
    } else if (PoolTemplate* current = s.dialogOfWindow(s.ctx.CurrentDialogWindow)) {
        current->showNormal();
        current->raise();
        current->activateWindow();
    }
    return false;
}

void FormMinimised(PoolTemplate& form)
{
    WizardSession& s = form.session();
    // Without a notification area the wizard stays minimised on the task bar
    // instead of vanishing where nobody can bring it back.
    if (!s.trayVisible() || !QSystemTrayIcon::isSystemTrayAvailable())
        return;
    // Only the current dialog is hidden; the flag tells RestoreFromTray to show it again.
    if (PoolTemplate* current = s.dialogOfWindow(s.ctx.CurrentDialogWindow))
        current->hide();
    s.minimisedToTray = true;
}

void RestoreFromTray(WizardSession& s)
{
    if (s.minimisedToTray) {
        s.minimisedToTray = false;
        // A dialog waiting for the restore is shown first; events are processed before its window
        // handle becomes the current window.
        if (PoolTemplate* waiting = s.waitingForTray) {
            waiting->show();
            waiting->activateWindow();
            QCoreApplication::processEvents();
            s.setCurrentWindow(waiting->windowHandle());
            s.waitingForTray = nullptr;
        }
        if (PoolTemplate* current = s.dialogOfWindow(s.ctx.CurrentDialogWindow)) {
            current->showNormal();
            current->raise();
            current->activateWindow();
        }
        return;
    }
    // When not minimised to the tray, the current dialog is simply shown and raised.
    if (PoolTemplate* current = s.dialogOfWindow(s.ctx.CurrentDialogWindow)) {
        current->show();
        current->raise();
        current->activateWindow();
    }
}

void Timer1Timer(PoolTemplate& form)
{
    WizardSession& s = form.session();
    // The timer is stopped during the refresh and restarted afterwards; the progress is refreshed
    // only while the context reports busy.
    form.timer1.stop();
    if (s.ctx.busy.load())
        s.ctx.services().RefreshProgressDialog(QStringLiteral("$QOPF$"), true, 0, 0, 0);
    form.timer1.start();
}

void MetaTimerTimer(PoolTemplate& form)
{
    WizardSession& s = form.session();
    form.metaTimer.stop();
    QWidget* viewer = s.metaViewer;
    // The refresh is dropped when the viewer is gone or now shows another page than the one that
    // asked for it.
    if (!viewer || viewer->property("tarnPage").toString() != s.metaViewerFile)
        return;
    DialogControl* c = form.controlOf(viewer);
    if (!c)
        return;
    LoadHtmlFile(form, *c, s.metaTarget);
    // A non-empty title of the loaded page becomes the dialog's window title.
    const QString title = static_cast<QTextBrowser*>(viewer)->documentTitle();
    if (!title.isEmpty())
        form.setWindowTitle(title);
}

} // namespace tarn::setup::dialogs
