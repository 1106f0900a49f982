/*
 * Turns a dialog's design-time controls into live Qt widgets. ControlClassFromName maps a stored
 * class name to a ControlClass, and CreateControlWidget builds the widget for that class.
 * WireControlEvents then connects the widget's signals, or routes its input through the form's
 * event filter, so that user actions call the form's fire with the control and an event name.
 * Several classes share one Qt widget type, and WireControlEvents casts each widget back to the
 * type CreateControlWidget made for the same class, so the two switches must stay in step. Classes
 * without a window get no widget and no wiring.
 */
#include "setup/dialogs/control_factory.h"

#include "setup/dialogs/folder_tree_model.h"
#include "setup/dialogs/page_browser.h"
#include "setup/dialogs/pool_template.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace tarn::setup::dialogs {

// The lookup is exact and case-sensitive; a class name not in the table yields nullopt and leaves
// the caller to decide.
std::optional<ControlClass> ControlClassFromName(const QString& name)
{
    // Built once, on the first call; C++ makes that initialisation of a function-local static
    // thread-safe.
    static const QHash<QString, ControlClass> classes{
        {QStringLiteral("TLabel"), ControlClass::Label},
        {QStringLiteral("TEdit"), ControlClass::Edit},
        {QStringLiteral("TMemo"), ControlClass::Memo},
        {QStringLiteral("TButton"), ControlClass::Button},
        {QStringLiteral("TRzCheckBox"), ControlClass::CheckBox},
        {QStringLiteral("TRzRadioButton"), ControlClass::RadioButton},
        {QStringLiteral("TListBox"), ControlClass::ListBox},
        {QStringLiteral("TComboBox"), ControlClass::ComboBox},
        {QStringLiteral("TGroupBox"), ControlClass::GroupBox},
        {QStringLiteral("TPanel"), ControlClass::Panel},
        {QStringLiteral("TBitBtn"), ControlClass::BitBtn},
        {QStringLiteral("TSpeedButton"), ControlClass::SpeedButton},
        {QStringLiteral("TMaskEdit"), ControlClass::MaskEdit},
        {QStringLiteral("TImage"), ControlClass::Image},
        {QStringLiteral("TShape"), ControlClass::Shape},
        {QStringLiteral("TBevel"), ControlClass::Bevel},
        {QStringLiteral("TStaticText"), ControlClass::StaticText},
        {QStringLiteral("TGauge"), ControlClass::Gauge},
        {QStringLiteral("TPageControl"), ControlClass::PageControl},
        {QStringLiteral("TTabSheet"), ControlClass::TabSheet},
        {QStringLiteral("TRichEdit"), ControlClass::RichEdit},
        {QStringLiteral("TTrackBar"), ControlClass::TrackBar},
        {QStringLiteral("TProgressBar"), ControlClass::ProgressBar},
        {QStringLiteral("TUpDown"), ControlClass::UpDown},
        {QStringLiteral("TAnimate"), ControlClass::Animate},
        {QStringLiteral("TCheckListBox"), ControlClass::CheckListBox},
        {QStringLiteral("TTreeView"), ControlClass::TreeView},
        {QStringLiteral("THTMLViewer"), ControlClass::HtmlViewer},
        {QStringLiteral("TFileListBox"), ControlClass::FileListBox},
        {QStringLiteral("TDirectoryListBox"), ControlClass::DirectoryListBox},
        {QStringLiteral("TDriveComboBox"), ControlClass::DriveComboBox},
        {QStringLiteral("TFilterComboBox"), ControlClass::FilterComboBox},
        {QStringLiteral("TPTShellTree"), ControlClass::ShellTree},
        {QStringLiteral("TPTShellList"), ControlClass::ShellList},
        {QStringLiteral("TPTShellCombo"), ControlClass::ShellCombo},
        {QStringLiteral("TFlashFrame"), ControlClass::FlashFrame},
        {QStringLiteral("TRzFormShape"), ControlClass::FormShape},
        {QStringLiteral("TRzBmpButton"), ControlClass::BmpButton},
        {QStringLiteral("TVistaGlass"), ControlClass::VistaGlass},
    };
    const auto it = classes.constFind(name);
    if (it == classes.cend())
        return std::nullopt;
    return *it;
}

QWidget* CreateControlWidget(ControlClass cls, QWidget* parent)
{
    switch (cls) {
    case ControlClass::Label:
    case ControlClass::StaticText:
    case ControlClass::Image:
    case ControlClass::Animate:
    // Plain text keeps markup in script text from being rendered; the movie frame centres its
    // text, such as the hint shown when no movie file is found.
    case ControlClass::FlashFrame: {
        auto* label = new QLabel(parent);
        if (cls == ControlClass::FlashFrame)
            label->setAlignment(Qt::AlignCenter);
        label->setTextFormat(Qt::PlainText);
        return label;
    }
    case ControlClass::Edit:
    case ControlClass::MaskEdit:
        return new QLineEdit(parent);
    case ControlClass::Memo:
        return new QPlainTextEdit(parent);
    // Unlike the memo, this one takes rich text, which dialog_binding fills with HTML converted
    // from an RTF support file.
    case ControlClass::RichEdit: {
        auto* edit = new QTextEdit(parent);
        edit->setAcceptRichText(true);
        return edit;
    }
    case ControlClass::Button:
    case ControlClass::BitBtn:
    case ControlClass::BmpButton:
        return new QPushButton(parent);
    case ControlClass::SpeedButton:
        return new QToolButton(parent);
    case ControlClass::CheckBox:
        return new QCheckBox(parent);
    case ControlClass::RadioButton:
        return new QRadioButton(parent);
    case ControlClass::ListBox:
    case ControlClass::CheckListBox:
    case ControlClass::FileListBox:
        return new QListWidget(parent);
    case ControlClass::ComboBox:
    case ControlClass::FilterComboBox:
    case ControlClass::DriveComboBox:
    case ControlClass::ShellCombo:
        return new QComboBox(parent);
    case ControlClass::GroupBox:
        return new QGroupBox(parent);
    case ControlClass::Panel:
    case ControlClass::FormShape:
    case ControlClass::Bevel:
    // A panel gets the styled frame; form shapes, bevels and shapes get a plain box.
    case ControlClass::Shape: {
        auto* frame = new QFrame(parent);
        frame->setFrameShape(cls == ControlClass::Panel ? QFrame::StyledPanel : QFrame::Box);
        return frame;
    }
    case ControlClass::Gauge:
    case ControlClass::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        // 0 to 100 is the range that progressValue in dialog_binding clamps the PROGRESS variable
        // into, so a fresh bar starts empty.
        bar->setRange(0, 100);
        bar->setValue(0);
        return bar;
    }
    case ControlClass::PageControl:
        return new QTabWidget(parent);
    case ControlClass::TabSheet: {
        // A page of its page control; the control is added to the tabs by the builder.
        auto* page = new QWidget(parent);
        return page;
    }
    case ControlClass::TrackBar: {
        auto* slider = new QSlider(Qt::Horizontal, parent);
        // 0 to 10; QSlider clamps a bound value outside this range to its nearest end.
        slider->setRange(0, 10);
        return slider;
    }
    case ControlClass::UpDown:
        return new QSpinBox(parent);
    case ControlClass::TreeView: {
        auto* tree = new QTreeWidget(parent);
        tree->setHeaderHidden(true);
        return tree;
    }
    case ControlClass::HtmlViewer:
        return new PageBrowser(parent);
    case ControlClass::DirectoryListBox:
    case ControlClass::ShellTree:
    case ControlClass::ShellList: {
        auto* view = new QTreeView(parent);
        // A shell list shows files as well as folders, the other two folders only. The model is
        // parented to the view and is deleted with it.
        auto* model = new FolderTreeModel(
            cls == ControlClass::ShellList ? ListedEntries::FoldersAndFiles : ListedEntries::Folders, view);
        view->setModel(model);
        view->setHeaderHidden(true);
        // A folder opened again shows what it holds now, as a desktop's folder views do.
        QObject::connect(view, &QTreeView::expanded, model, &FolderTreeModel::ListAgain);
        return view;
    }
    // These get no widget; WireControlEvents returns early for a control without one, and callers
    // must accept null.
    case ControlClass::VistaGlass:
    case ControlClass::Form:
        return nullptr;
    }
    // Reached only for a value outside the enumerators listed above.
    return nullptr;
}

// Every control, containers included, takes its children directly in its own widget.
QWidget* ChildHost(DialogControl& control)
{
    return control.widget();
}

void WireControlEvents(PoolTemplate& form, DialogControl& control)
{
    // Controls without a widget, the glass frame among them, raise no events.
    QWidget* w = control.widget();
    if (!w)
        return;
    DialogControl* c = &control;
    PoolTemplate* f = &form;
    // Raw pointers are captured; each connection below uses the form as its context object, so Qt
    // drops the connection when the form is destroyed.
    auto fire = [f, c](const QString& event) { f->fire(*c, event); };
    switch (control.cls()) {
    case ControlClass::Label:
    case ControlClass::Image:
    case ControlClass::Shape:
    case ControlClass::MaskEdit:
        // These widgets have no signal for the click, mouse-up or key-up events that
        // dialog_binding gives them handlers for, so their input events go to the form's event
        // filter.
        w->installEventFilter(f);
        break;
    case ControlClass::TreeView:
        w->installEventFilter(f);
        // An item view receives mouse events on its viewport, not on itself, so the filter is
        // installed there as well.
        static_cast<QTreeWidget*>(w)->viewport()->installEventFilter(f);
        break;
    default:
        break;
    }
    switch (control.cls()) {
    case ControlClass::Edit:
    case ControlClass::MaskEdit:
        // textChanged is also emitted when code sets the text, so filling an edit box during
        // preparation calls fire for OnChange too.
        QObject::connect(static_cast<QLineEdit*>(w), &QLineEdit::textChanged, f, [fire] { fire(kOnChange); });
        break;
    case ControlClass::Memo:
        QObject::connect(static_cast<QPlainTextEdit*>(w), &QPlainTextEdit::textChanged, f, [fire] { fire(kOnChange); });
        break;
    case ControlClass::RichEdit:
        QObject::connect(static_cast<QTextEdit*>(w), &QTextEdit::textChanged, f, [fire] { fire(kOnChange); });
        break;
    case ControlClass::Button:
    case ControlClass::BitBtn:
    case ControlClass::BmpButton:
    case ControlClass::SpeedButton:
        QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, f, [fire] { fire(kOnClick); });
        break;
    case ControlClass::CheckBox:
    case ControlClass::RadioButton:
        // toggled is emitted on checking and unchecking alike; switching between radio buttons
        // emits it for both buttons, so each calls fire for OnClick.
        QObject::connect(static_cast<QAbstractButton*>(w), &QAbstractButton::toggled, f, [fire] { fire(kOnClick); });
        break;
    case ControlClass::ListBox:
    case ControlClass::CheckListBox:
        QObject::connect(static_cast<QListWidget*>(w), &QListWidget::itemSelectionChanged, f, [fire] { fire(kOnClick); });
        // itemChanged follows changes to the items, their check marks among them, and is raised as
        // OnClickCheck beside the selection's OnClick.
        if (control.is(ControlClass::CheckListBox))
            QObject::connect(static_cast<QListWidget*>(w), &QListWidget::itemChanged, f, [fire] { fire(kOnClickCheck); });
        break;
    case ControlClass::FileListBox:
        QObject::connect(static_cast<QListWidget*>(w), &QListWidget::itemSelectionChanged, f, [fire] { fire(kOnChange); });
        break;
    case ControlClass::ComboBox:
    case ControlClass::FilterComboBox:
    case ControlClass::DriveComboBox:
    case ControlClass::ShellCombo: {
        auto* combo = static_cast<QComboBox*>(w);
        // A text change, typed or set by code, raises OnChange; activated is emitted only for the
        // user's own choice and raises OnClick.
        QObject::connect(combo, &QComboBox::currentTextChanged, f, [fire] { fire(kOnChange); });
        QObject::connect(combo, &QComboBox::activated, f, [fire] { fire(kOnClick); });
        break;
    }
    case ControlClass::TrackBar:
        QObject::connect(static_cast<QSlider*>(w), &QSlider::valueChanged, f, [fire] { fire(kOnChange); });
        break;
    case ControlClass::TreeView:
        QObject::connect(static_cast<QTreeWidget*>(w), &QTreeWidget::currentItemChanged, f, [fire] { fire(kOnChange); });
        break;
    case ControlClass::HtmlViewer:
        // The clicked link travels in the event's arguments so the hot-spot handler can read it.
        QObject::connect(static_cast<QTextBrowser*>(w), &QTextBrowser::anchorClicked, f, [f, c](const QUrl& url) {
            EventArgs args;
            args.link = url.toString();
            f->fire(*c, kOnHotSpotClick, args);
        });
        break;
    case ControlClass::DirectoryListBox:
    case ControlClass::ShellTree:
    case ControlClass::ShellList: {
        auto* view = static_cast<QTreeView*>(w);
        // The selection model exists here because CreateControlWidget already set the view's
        // model.
        QObject::connect(view->selectionModel(), &QItemSelectionModel::currentChanged, f, [fire] { fire(kOnChange); });
        break;
    }
    default:
        break;
    }
}

} // namespace tarn::setup::dialogs
