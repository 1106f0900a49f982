/*
 * Fills a wizard dialog's controls before it is shown and strips their script hooks when it is
 * released. PrepareDialog walks the controls except the designer component: prepareControl picks
 * each class's treatment, taking text from the session's remembered and translated dialog texts,
 * values from the script variable named by the control's hint, and content from support files in
 * the dialog folder, and records which script handler each event calls. Then the caption, feature
 * texts, dialog rules and native locations are applied, and tree views and check lists fire their
 * events once. The session's preparing flag is set across the filling and cleared before those
 * events.
 */
#include "setup/dialogs/dialog_binding.h"

#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"
#include "setup/dialogs/dialog_handlers.h"
#include "setup/dialogs/dialog_rules.h"
#include "setup/dialogs/feature_tree.h"
#include "setup/dialogs/flash_frame.h"
#include "setup/dialogs/folder_controls.h"
#include "setup/dialogs/html_viewer.h"
#include "setup/dialogs/native_location.h"
#include "setup/dialogs/property_adapters.h"
#include "setup/dialogs/rtf_text.h"
#include "setup/dialogs/wizard_session.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/integer_text.h"
#include "setup/engine/language_file.h"
#include "setup/engine/script_error.h"
#include "setup/engine/translations.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSlider>
#include <QTextBrowser>
#include <QTreeWidget>

namespace tarn::setup::dialogs {

namespace {

using C = ControlClass;

QString expand(WizardSession& s, const QString& text)
{
    return s.vars().ExpandVariables(text);
}

// A control is bound when its hint names a script variable; defined also requires that variable to
// exist, and both look it up upper-cased.
bool bound(const DialogControl& c)
{
    return !c.hint.isEmpty();
}

bool defined(WizardSession& s, const DialogControl& c)
{
    return bound(c) && s.vars().VariableExists(c.hint.toUpper());
}

QString boundValue(WizardSession& s, const DialogControl& c)
{
    return s.vars().GetExpandedVariable(c.hint.toUpper());
}

// The first support file of the list that exists in the dialog folder; empty when none.
QString findSupportFile(WizardSession& s, const QStringList& names)
{
    for (const QString& name : names) {
        // Plain concatenation, so dialogFolderNative must end with a separator; names are tried in
        // list order and the first existing file wins.
        const QString native = s.dialogFolderNative + name;
        if (tarn::paths::IsFileAt(native))
            return native;
    }
    return {};
}

void loadTextFile(DialogControl& c, const QString& native)
{
    SetControlText(c, ReadAnsiLines(native).join(QStringLiteral("\r\n")));
}

void memoSupportFile(WizardSession& s, DialogControl& c, const QString& L)
{
    // Tag 1 means the readme and any other tag the license; for a license with language L the
    // search is license.L.txt, then license.txt, and without either the memo shows how to add one.
    const QString base = c.tag == 1 ? QStringLiteral("readme") : QStringLiteral("license");
    const QString file = findSupportFile(s, {base + u'.' + L + QStringLiteral(".txt"), base + QStringLiteral(".txt")});
    if (!file.isEmpty()) {
        loadTextFile(c, file);
        return;
    }
    SetControlText(c, QStringLiteral("Add a ") + base + u'.' + L + QStringLiteral(".txt or ") + base
                          + QStringLiteral(".txt file to your project as a support file/creative to display it here."));
}

void richEditSupportFile(WizardSession& s, DialogControl& c, const QString& L)
{
    const QString base = c.tag == 1 ? QStringLiteral("readme") : QStringLiteral("license");
    // An RTF file is preferred to a text file, and a language's file to the plain one, in this
    // order of four.
    const QString file = findSupportFile(s, {base + u'.' + L + QStringLiteral(".rtf"), base + QStringLiteral(".rtf"),
                                             base + u'.' + L + QStringLiteral(".txt"), base + QStringLiteral(".txt")});
    if (file.isEmpty()) {
        SetControlText(c, QStringLiteral("Add a ") + base + u'.' + L + QStringLiteral(".rtf or ") + base
                              + QStringLiteral(".rtf, or ") + base + u'.' + L + QStringLiteral(".txt or ") + base
                              + QStringLiteral(".txt file to your project as a support file/creative to display it here."));
        return;
    }
    if (file.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive)) {
        QFile in(file);
        // The RTF is converted to HTML for the rich edit; if the file cannot be opened the control
        // keeps the text it had.
        if (in.open(QIODevice::ReadOnly))
            static_cast<QTextEdit*>(c.widget())->setHtml(RtfToHtml(in.readAll()));
        return;
    }
    loadTextFile(c, file);
}

// Empty items go, from the last to the first.
void removeEmptyItems(DialogControl& c)
{
    // Walking from the end keeps the indices of the items not yet visited valid while items are
    // removed.
    QStringList items = ControlItems(c);
    for (qsizetype i = items.size() - 1; i >= 0; --i)
        if (items.at(i).isEmpty())
            items.removeAt(i);
    SetControlItems(c, items);
}

// The text treatment of item lists: each line recorded, restored and expanded as one text.
void prepareItems(WizardSession& s, PoolTemplate& form, DialogControl& c)
{
    // The dialog's hint is the key of its texts; the items are stored as one CRLF-joined text so
    // that the same remember, translate and expand path as for single texts applies.
    const QString key = form.self().hint;
    s.texts.RememberDialogText(key, c.name(), ControlItems(c).join(QStringLiteral("\r\n")), s.activeTranslation());
    QString text = s.texts.GetDialogText(key, c.name());
    if (const Translations* t = s.activeTranslation())
        text = s.texts.GetTranslatedDialogText(key, c.name(), *t);
    text = expand(s, text);
    // An empty text gives no items rather than the one empty item that split would produce.
    SetControlItems(c, text.isEmpty() ? QStringList() : text.split(QStringLiteral("\r\n")));
}

int progressValue(const QString& text)
{
    // Text that reads as no integer shows a full bar; other values are clamped, so 150 gives 100
    // and -5 gives 0.
    const auto v = ReadScriptInteger(text);
    if (!v)
        return 100;
    return std::clamp(*v, 0, 100);
}

void prepareEdit(WizardSession& s, PoolTemplate& form, DialogControl& c)
{
    const QString key = form.self().hint;
    s.texts.RememberDialogText(key, c.name(), ControlText(c), s.activeTranslation());
    QString text = s.texts.GetDialogText(key, c.name());
    if (const Translations* t = s.activeTranslation())
        text = s.texts.GetTranslatedDialogText(key, c.name(), *t);
    const bool collapse = c.is(C::Edit);
    // An existing bound variable overrides the translated text; only plain edit boxes get their
    // backslashes collapsed, mask edits keep them.
    if (defined(s, c)) {
        text = boundValue(s, c);
        if (collapse)
            text = CollapseBackslashes(text);
    }
    // An empty box falls back by tag: Tag 2 gets the expanded TARGETDIR, Tags 1, 3 and 4 the start
    // menu, user name and company; entry 0 is never read.
    if (text.isEmpty()) {
        static const char* const kDefaults[] = {"", "$STARTMENU$", "$TARGETDIR$", "$USERNAME$", "$USERCOMPANY$"};
        if (c.tag >= 1 && c.tag <= 4) {
            text = expand(s, QString::fromLatin1(kDefaults[c.tag]));
            if (collapse)
                text = CollapseBackslashes(text);
        }
    }
    SetControlText(c, text);
}

void prepareMemo(WizardSession& s, PoolTemplate& form, DialogControl& c)
{
    const QString key = form.self().hint;
    // Memo text is remembered with no translation passed, unlike edit boxes and item lists.
    s.texts.RememberDialogText(key, c.name(), ControlText(c), nullptr);
    QString text = s.texts.GetDialogText(key, c.name());
    // A bound memo is editable, reports changes through its OnChange handler and shows its
    // variable; an unbound one is read-only and shows its remembered text expanded.
    if (bound(c)) {
        c.handlers.insert(kOnChange, c.is(C::Memo) ? QStringLiteral("Memo1Change") : QStringLiteral("RichEdit1Change"));
        if (defined(s, c))
            text = NewlineTokensToText(CollapseBackslashes(boundValue(s, c)));
    } else {
        text = NewlineTokensToText(expand(s, text));
    }
    SetControlText(c, text);
    if (c.is(C::Memo))
        static_cast<QPlainTextEdit*>(c.widget())->setReadOnly(!bound(c));
    else
        static_cast<QTextEdit*>(c.widget())->setReadOnly(!bound(c));
    const QString L = s.language();
    // Tags 1 and 2 replace whatever text was set above with the readme or license support file.
    if (c.tag == 1 || c.tag == 2) {
        if (c.is(C::Memo))
            memoSupportFile(s, c, L);
        else
            richEditSupportFile(s, c, L);
    }
}

void prepareFolderControl(WizardSession& s, DialogControl& c, const QString& T)
{
    const QHash<C, const char*> handlers{
        {C::FileListBox, "FileListBox1Change"},   {C::ShellList, "PTShellList1Change"},
        {C::DirectoryListBox, "DirectoryListBox1Change"}, {C::ShellTree, "PTShellTree1Change"},
        {C::DriveComboBox, "DriveComboBox1Change"}, {C::ShellCombo, "PTShellCombo1Change"},
    };
    // The control's class picks its change handler name; only the six classes in this table are
    // sent here by prepareControl.
    c.handlers.insert(kOnChange, QString::fromLatin1(handlers.value(c.cls())));
    const QString value = defined(s, c) ? boundValue(s, c) : QString();
    switch (c.cls()) {
    case C::FileListBox:
    case C::ShellList: {
        if (!value.isEmpty()) {
            // The bound value is taken as a file path and cut after its last backslash, so
            // C:\Data\setup.log gives C:\Data\; a value without a backslash gives an empty folder.
            const QString folder = value.left(value.lastIndexOf(u'\\') + 1);
            if (WindowsFolderExists(folder))
                ShowFolder(c, folder);
        }
        // Tag 1 runs after the bound value, so the deepest existing target folder wins over it.
        if (c.tag == 1 && !T.isEmpty() && WindowsFolderExists(T))
            ShowFolder(c, T);
        break;
    }
    case C::DirectoryListBox:
    case C::ShellTree:
        if (WindowsFolderExists(value))
            ShowFolder(c, value);
        // When the target folder T is missing, its parent is tried once.
        if (c.tag == 1) {
            if (WindowsFolderExists(T))
                ShowFolder(c, T);
            else if (WindowsFolderExists(ParentFolder(T)))
                ShowFolder(c, ParentFolder(T));
        }
        break;
    case C::DriveComboBox:
        // Only the drive is shown: D:\Apps becomes D:\.
        if (!value.isEmpty() && WindowsFolderExists(value.left(1) + QStringLiteral(":\\")))
            ShowFolder(c, value.left(1) + QStringLiteral(":\\"));
        if (c.tag == 1 && WindowsFolderExists(T))
            ShowFolder(c, T.left(1) + QStringLiteral(":\\"));
        break;
    case C::ShellCombo:
        if (WindowsFolderExists(value))
            ShowFolder(c, value);
        // Tag 1 follows the deepest existing target folder itself.
        if (c.tag == 1 && WindowsFolderExists(T))
            ShowFolder(c, T);
        break;
    default:
        break;
    }
}

void prepareCheckListBox(WizardSession& s, PoolTemplate& form, DialogControl& c)
{
    prepareItems(s, form, c);
    removeEmptyItems(c);
    c.handlers.insert(kOnClick, QStringLiteral("CheckListBox1Click"));
    auto* box = static_cast<QListWidget*>(c.widget());
    if (defined(s, c)) {
        const QStringList lines = NewlineTokensToText(boundValue(s, c)).split(QStringLiteral("\r\n"));
        // Signals are blocked so checking restored items does not emit itemChanged and call fire
        // for OnClickCheck now; PrepareDialog fires it once preparing is over.
        const QSignalBlocker block(box);
        for (int i = 0; i < box->count(); ++i)
            if (lines.contains(box->item(i)->text()))
                box->item(i)->setCheckState(Qt::Checked);
    }
    // The check handler is set only for Tag 1, which lists the components, or for a bound list;
    // PrepareDialog fires OnClickCheck under the same condition.
    if (c.tag == 1) {
        c.handlers.insert(kOnClickCheck, QStringLiteral("CheckListBox1ClickCheck"));
        FillComponentCheckList(s, c);
    } else if (bound(c)) {
        c.handlers.insert(kOnClickCheck, QStringLiteral("CheckListBox1ClickCheck"));
    }
}

void prepareControl(WizardSession& s, PoolTemplate& form, DialogControl& c, const QString& T)
{
    QWidget* w = c.widget();
    const QString L = s.language();
    switch (c.cls()) {
    // Folder controls take their starting folder from T, the deepest existing target folder.
    case C::FileListBox: case C::ShellList: case C::DirectoryListBox: case C::ShellTree: case C::DriveComboBox:
    case C::ShellCombo:
        prepareFolderControl(s, c, T);
        break;
    case C::Label:
        c.handlers.insert(kOnClick, QStringLiteral("Label1Click"));
        PrepareControlText(s, form, c);
        break;
    case C::GroupBox:
    case C::TabSheet:
        PrepareControlText(s, form, c);
        break;
    case C::StaticText:
        PrepareControlText(s, form, c);
        // Tag 1 shows the PROGRESSTEXT variable instead of its dialog text.
        if (c.tag == 1)
            SetControlText(c, s.vars().GetExpandedVariable(QStringLiteral("PROGRESSTEXT")));
        break;
    case C::ProgressBar:
        // A progress bar moves only for a non-empty PROGRESS; a gauge whenever the variable
        // exists.
        if (c.tag == 1) {
            const QString progress = s.vars().GetExpandedVariable(QStringLiteral("PROGRESS"));
            if (!progress.isEmpty())
                static_cast<QProgressBar*>(w)->setValue(progressValue(progress));
        }
        break;
    case C::Gauge:
        if (c.tag == 1 && s.vars().VariableExists(QStringLiteral("PROGRESS")))
            static_cast<QProgressBar*>(w)->setValue(progressValue(s.vars().GetExpandedVariable(QStringLiteral("PROGRESS"))));
        break;
    case C::TrackBar:
        c.handlers.insert(kOnChange, QStringLiteral("TrackBar1Change"));
        if (defined(s, c)) {
            // A value that is no integer raises the conversion error.
            static_cast<QSlider*>(w)->setValue(RequireScriptInteger(boundValue(s, c)));
        }
        break;
    case C::Button:
    case C::BmpButton:
        c.handlers.insert(kOnClick, QStringLiteral("Button1Click"));
        PrepareControlText(s, form, c);
        break;
    case C::BitBtn:
        c.handlers.insert(kOnClick, QStringLiteral("BitBtn1Click"));
        PrepareControlText(s, form, c);
        break;
    case C::SpeedButton:
        c.handlers.insert(kOnClick, QStringLiteral("SpeedButton1Click"));
        PrepareControlText(s, form, c);
        break;
    case C::Image:
        c.handlers.insert(kOnClick, QStringLiteral("Image1Click"));
        break;
    case C::Shape:
        c.handlers.insert(kOnMouseUp, QStringLiteral("Shape1MouseUp"));
        break;
    case C::Memo:
    case C::RichEdit:
        prepareMemo(s, form, c);
        break;
    case C::CheckBox:
    case C::RadioButton:
        c.handlers.insert(kOnClick, c.is(C::CheckBox) ? QStringLiteral("CheckBox1Click") : QStringLiteral("RadioButton1Click"));
        if (defined(s, c))
            static_cast<QAbstractButton*>(w)->setChecked(ScriptTextToBool(boundValue(s, c)));
        PrepareControlText(s, form, c);
        break;
    case C::ListBox: {
        prepareItems(s, form, c);
        removeEmptyItems(c);
        c.handlers.insert(kOnClick, QStringLiteral("ListBox1Click"));
        auto* list = static_cast<QListWidget*>(w);
        if (defined(s, c)) {
            const QString value = boundValue(s, c);
            // Exact, case-sensitive match; when several items match, the first is selected.
            const auto found = list->findItems(value, Qt::MatchFixedString | Qt::MatchCaseSensitive);
            if (!found.isEmpty())
                list->setCurrentItem(found.first());
        }
        break;
    }
    case C::HtmlViewer:
        c.handlers.insert(kOnMetaRefresh, QStringLiteral("htmlLite1MetaRefresh"));
        c.handlers.insert(kOnHotSpotClick, QStringLiteral("htmlLite1HotSpotClick"));
        if (c.tag == 1) {
            const QString file = findSupportFile(s, {QStringLiteral("index.") + L + QStringLiteral(".htm"), QStringLiteral("index.htm")});
            if (file.isEmpty())
                static_cast<QTextBrowser*>(w)->setPlainText(QStringLiteral(
                    "Add an index.htm file to your project to display it here, along with any other additional support/linked files."));
            else
                LoadHtmlFile(form, c, file);
        }
        break;
    case C::FlashFrame:
        if (c.tag == 1) {
            const QString file = findSupportFile(s, {QStringLiteral("movie.") + L + QStringLiteral(".swf"), QStringLiteral("movie.swf")});
            if (file.isEmpty())
                SetControlText(c, QStringLiteral("Add a movie.swf file to your project to display it here."));
            else
                LoadMovie(c, file, s.ctx.messages.text(112));
        }
        break;
    case C::Animate:
        break; // no animation player: nothing to start, and nothing to fail
    case C::TreeView: {
        auto* tree = static_cast<QTreeWidget*>(w);
        c.handlers.insert(kOnChange, QStringLiteral("TreeView1Change"));
        // Every item's text, at any depth, has its variables expanded.
        for (QTreeWidgetItemIterator it(tree); *it; ++it)
            (*it)->setText(0, expand(s, (*it)->text(0)));
        if (c.tag == 1) {
            FillComponentTree(s, c);
            tree->expandAll();
            if (tree->topLevelItemCount() > 0) {
                // The first top-level item is made current with signals blocked; its OnChange
                // comes from PrepareDialog afterwards.
                const QSignalBlocker block(tree);
                tree->setCurrentItem(tree->topLevelItem(0));
            }
            c.handlers.insert(kOnMouseUp, QStringLiteral("TreeView1MouseUp"));
            c.handlers.insert(kOnKeyUp, QStringLiteral("TreeView1KeyUp"));
        }
        break;
    }
    case C::CheckListBox:
        prepareCheckListBox(s, form, c);
        break;
    case C::ComboBox: {
        prepareItems(s, form, c);
        removeEmptyItems(c);
        c.handlers.insert(kOnChange, QStringLiteral("ComboBox1Change"));
        if (bound(c)) {
            c.handlers.insert(kOnClick, QStringLiteral("ComboBox1Click"));
            if (defined(s, c)) {
                auto* combo = static_cast<QComboBox*>(w);
                const QString value = boundValue(s, c);
                // A drop-down list selects the first item equal to the value ignoring case and
                // leaves the selection alone if none is; an editable box takes the value as its
                // text.
                if (!combo->isEditable()) {
                    const int i = combo->findText(value, Qt::MatchFixedString);
                    if (i >= 0)
                        combo->setCurrentIndex(i);
                } else {
                    combo->setEditText(value);
                }
            }
        }
        break;
    }
    case C::Edit:
        c.handlers.insert(kOnChange, QStringLiteral("Edit1Change"));
        prepareEdit(s, form, c);
        break;
    case C::MaskEdit:
        c.handlers.insert(kOnChange, QStringLiteral("MaskEdit1Change"));
        c.handlers.insert(kOnKeyUp, QStringLiteral("MaskEdit1KeyUp"));
        prepareEdit(s, form, c);
        break;
    default:
        break;
    }
}

void prepareFormCaption(WizardSession& s, PoolTemplate& form)
{
    PrepareControlText(s, form, form.self());
    QString caption = form.windowTitle();
    const QString suffix = GetWizardCaptionSuffix();
    // The suffix is removed wherever it occurs when only the wizard title is wanted, otherwise
    // appended once.
    if (s.ctx.wizardTitleOnly)
        caption.replace(suffix, QString());
    else if (!caption.contains(suffix))
        caption += suffix;
    form.setWindowTitle(caption);
}

} // namespace

QString DeepestTargetFolder(WizardSession& s)
{
    // Each step moves to ParentFolder; when that returns its input the loop stops, so a missing
    // root is returned as is, and an empty TARGETDIR gives an empty result.
    QString t = CollapseBackslashes(s.vars().GetExpandedVariable(QStringLiteral("TARGETDIR")));
    while (!t.isEmpty() && !WindowsFolderExists(t)) {
        const QString p = ParentFolder(t);
        if (p == t)
            break;
        t = p;
    }
    return t;
}

void PrepareControlText(WizardSession& s, PoolTemplate& form, DialogControl& c)
{
    const QString key = form.self().hint;
    // The form itself stores its text under its own hint, as the other controls do under their
    // names.
    const QString name = c.is(C::Form) ? form.self().hint : c.name();
    s.texts.RememberDialogText(key, name, ControlText(c), s.activeTranslation());
    QString text = s.texts.GetDialogText(key, name);
    if (const Translations* t = s.activeTranslation())
        text = s.texts.GetTranslatedDialogText(key, name, *t);
    SetControlText(c, expand(s, text));
}

void PrepareDialog(WizardSession& s, const QString& key)
{
    // A silent session, or a key with no dialog, returns before preparing is set.
    if (s.silent())
        return;
    const QString T = DeepestTargetFolder(s);
    PoolTemplate* form = s.find(key);
    if (!form)
        return;
    // Set before the first control is filled and held across all of them.
    s.preparing = true;
    try {
        QList<DialogControl*> followUp;
        for (const auto& c : form->controls()) {
            // The component named cmpFormDesigner is skipped, here and on release.
            if (c->name() == u"cmpFormDesigner")
                continue;
            prepareControl(s, *form, *c, T);
            // Collected so their events fire once the whole dialog is filled and preparing is
            // cleared.
            if (c->is(C::TreeView) || c->is(C::CheckListBox))
                followUp << c.get();
        }
        prepareFormCaption(s, *form);
        RefreshFeatureTexts(s, *form);
        ApplyDialogRules(*form);
        ShowNativeLocations(s, *form);
        s.preparing = false;
        // The handlers now run for real, so the bound variables, the selected feature
        // and the feature texts start out in step with the controls.
        for (DialogControl* c : followUp) {
            // A tree view raises OnChange; a check list OnClick, and OnClickCheck under the same
            // condition that gave it that handler.
            if (c->is(C::TreeView)) {
                form->fire(*c, kOnChange);
            } else {
                form->fire(*c, kOnClick);
                if (c->tag == 1 || !c->hint.isEmpty())
                    form->fire(*c, kOnClickCheck);
            }
        }
    } catch (...) {
        // preparing is cleared before a script error propagates, so a failed dialog does not leave
        // it set.
        s.preparing = false;
        throw;
    }
}

void ReleaseDialog(WizardSession& s, const QString& key)
{
    if (s.silent())
        return;
    PoolTemplate* form = s.find(key);
    if (!form)
        return;
    // The session remembers the released form; preparing is set while feature texts and rules are
    // applied once more.
    s.released = form;
    s.preparing = true;
    for (const auto& c : form->controls()) {
        if (c->name() == u"cmpFormDesigner")
            continue;
        // Removing the handler names detaches these events from the script; movies are stopped as
        // well.
        for (const QString& event : {kOnClick, kOnChange, kOnMouseUp, kOnKeyUp, kOnMetaRefresh, kOnHotSpotClick})
            c->handlers.remove(event);
        if (c->is(C::FlashFrame))
            StopMovie(*c);
    }
    RefreshFeatureTexts(s, *form);
    ApplyDialogRules(*form);
    s.preparing = false;
}

} // namespace tarn::setup::dialogs
