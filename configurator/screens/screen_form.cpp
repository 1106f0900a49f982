/*
 * Builds and serves the widgets of the settings screen forms: a tab widget, captioned frames,
 * numeric boxes, option pairs, plain text controls and alarm lamps. Each widget is registered
 * under a name and an index so the controller can reach it through lookups. NumericBox forwards
 * its focus, key and mouse events to the form's controller. The form forwards alarm timer ticks,
 * tab clicks and option clicks the same way, and each forward is skipped while no controller is
 * set. The builders append widgets to the parent's layout, keeping rows of choices ahead of a
 * closing stretch.
 */
#include "configurator/screens/screen_form.h"

#include "configurator/screens/editing_rules.h"
#include "configurator/screens/screen_controller.h"
#include "platform/ui/form_style.h"

#include <QButtonGroup>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tarn::screens {

namespace {

// While the timer is on, the alarm poll runs every two seconds.
constexpr int AlarmIntervalMs = 2000;

// Each lamp is a fixed square of this many pixels.
constexpr int LampSize = 18;
// Wide enough for the longest value a box takes, no wider: a box does not stretch
// across its frame.
constexpr int BoxWidth = 84;

// Adds `widget` to `parent`'s layout; a row of choices keeps to the left, ahead of the
// row's closing stretch.
void AddToParent(QWidget* parent, QWidget* widget, Qt::Alignment alignment = {})
{
    // A parent without a layout gets nothing added; the widget is only parented.
    if (!parent || !parent->layout())
        return;
    // A layout that is not a box layout just appends. A box layout whose last item is a spacer
    // gets the widget inserted before it. Example: a horizontal frame holding only its stretch has
    // a count of 1, so Enable goes in at 0 and Disable at 1, both left of the stretch.
    auto* box = qobject_cast<QBoxLayout*>(parent->layout());
    if (!box) {
        parent->layout()->addWidget(widget);
        return;
    }
    const int count = box->count();
    if (count > 0 && box->itemAt(count - 1)->spacerItem())
        box->insertWidget(count - 1, widget, 0, alignment);
    else
        box->addWidget(widget, 0, alignment);
}

void SetBackground(QWidget* widget, const QColor& colour)
{
    // Both Base and Window are set, so the colour shows on line edits and on plain frames alike;
    // autofill makes a frame paint it.
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

NumericBox::NumericBox(ScreenForm& form, int index, QWidget* parent) : SelectOnClickBox(parent), form_(&form), index_(index)
{
    // Each box's object name carries its index in the box array.
    setObjectName(QStringLiteral("txtGeneric_%1").arg(index));
    setFixedWidth(BoxWidth);
}

ScreenController* NumericBox::Controller() const
{
    return form_ ? form_->Controller() : nullptr;
}

void NumericBox::focusInEvent(QFocusEvent* event)
{
    SelectOnClickBox::focusInEvent(event);
    // Focus changes caused by switching windows are ignored, so leaving for another window neither
    // saves the value again nor range-checks it.
    if (Controller() && !IsWindowFocusChange(event->reason()))
        Controller()->FocusIn(index_);
}

void NumericBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (Controller() && !IsWindowFocusChange(event->reason()))
        Controller()->FocusOut(index_);
}

void NumericBox::keyPressEvent(QKeyEvent* event)
{
    // Without a controller, or for a key that ScreenKeyCode does not map, the box acts as a plain
    // line edit.
    ScreenController* controller = Controller();
    if (!controller) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const std::optional<int> code = ScreenKeyCode(*event);
    if (!code) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Enter is the screen's alone; a typed key reaches the box when the screen lets it.
    if (controller->KeyPress(index_, *code) && *code != KeyEnter)
        QLineEdit::keyPressEvent(event);
    else
        event->accept();
}

void NumericBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The line edit's own double-click runs first, then the controller's range help.
    QLineEdit::mouseDoubleClickEvent(event);
    if (Controller())
        Controller()->DoubleClick(index_);
}

void NumericBox::mousePressEvent(QMouseEvent* event)
{
    SelectOnClickBox::mousePressEvent(event);
    if (Controller())
        Controller()->MouseDown(index_);
}

// The form starts with one stacked tab widget, a stopped timer and signal hooks; AddTab and the
// other builders fill it later.
ScreenForm::ScreenForm(const QString& caption, QWidget* parent) : QWidget(parent)
{
    setWindowTitle(caption);
    tarn::ui::UseFormFont(*this);
    auto* layout = new QVBoxLayout(this);
    tarn::ui::Compact(*layout, tarn::ui::FormMargins);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabs"));
    layout->addWidget(tabs_);
    alarmTimer_ = new QTimer(this);
    alarmTimer_->setInterval(AlarmIntervalMs);
    // Ticks and tab clicks reach the controller only while one is set, which lets the destructor
    // cut them off.
    connect(alarmTimer_, &QTimer::timeout, this, [this] {
        if (controller_)
            controller_->AlarmTimerTick();
    });
    // The clicked index is dropped; the controller is only told that a tab was clicked.
    connect(tabs_, &QTabWidget::tabBarClicked, this, [this](int) {
        if (controller_)
            controller_->TabClicked();
    });
}

ScreenForm::~ScreenForm()
{
    // The boxes outlive this part of the form while QWidget deletes them, and losing
    // the focus on the way must not reach back into it (the box array detaches them).
    controller_ = nullptr;
}

NumericBox* ScreenForm::Box(int index) const
{
    return static_cast<NumericBox*>(boxes_.Box(index));
}

QRadioButton* ScreenForm::OptionButton(const QString& pair, int index) const
{
    // Returns null when the pair or the index was never added.
    const auto found = options_.find(pair);
    if (found == options_.end())
        return nullptr;
    const auto button = found->second.find(index);
    return button == found->second.end() ? nullptr : button->second;
}

QWidget* ScreenForm::Frame(const QString& frames, int index) const
{
    const auto found = frames_.find(frames);
    if (found == frames_.end())
        return nullptr;
    const auto frame = found->second.find(index);
    return frame == found->second.end() ? nullptr : frame->second;
}

void ScreenForm::SetBoxColour(int box, const QColor& colour)
{
    if (NumericBox* b = Box(box))
        SetBackground(b, colour);
}

QFrame* ScreenForm::AlarmLamp(int index) const
{
    // An out-of-range index gives null; lamps are numbered in the order MakeAlarmLamp made them.
    return index >= 0 && index < static_cast<int>(alarmLamps_.size()) ? alarmLamps_[static_cast<std::size_t>(index)]
                                                                       : nullptr;
}

void ScreenForm::SetAlarmLampColour(const QColor& colour)
{
    // Every lamp of the form takes the same colour.
    for (QFrame* lamp : alarmLamps_)
        SetBackground(lamp, colour);
}

void ScreenForm::SetAlarmTimerOn(bool on)
{
    if (on)
        alarmTimer_->start();
    else
        alarmTimer_->stop();
}

void ScreenForm::SelectOption(const QString& pair, int index)
{
    // setChecked emits no clicked(): the click handlers see only the user's clicks.
    if (QRadioButton* button = OptionButton(pair, index))
        button->setChecked(true);
}

// Returns the index of the first checked button found, or -1 for an unknown pair or when none is
// checked.
int ScreenForm::SelectedOption(const QString& pair) const
{
    const auto found = options_.find(pair);
    if (found == options_.end())
        return -1;
    for (const auto& [index, button] : found->second) {
        if (button->isChecked())
            return index;
    }
    return -1;
}

void ScreenForm::SetFrameVisible(const QString& frames, int index, bool visible)
{
    if (QWidget* frame = Frame(frames, index))
        frame->setVisible(visible);
}

void ScreenForm::SetFrameEnabled(const QString& frames, int index, bool enabled)
{
    if (QWidget* frame = Frame(frames, index))
        frame->setEnabled(enabled);
}

void ScreenForm::SetControlText(const QString& control, int index, const QString& text)
{
    const auto found = controls_.find(control);
    // Unknown control names or indices are ignored, as in the other setters.
    if (found != controls_.end() && found->second.count(index))
        found->second.at(index)->setText(text);
}

void ScreenForm::SetControlColour(const QString& control, int index, const QColor& colour)
{
    const auto found = controls_.find(control);
    if (found != controls_.end() && found->second.count(index))
        SetBackground(found->second.at(index), colour);
}

void ScreenForm::SetCurrentTab(int tab)
{
    // An out-of-range tab is ignored and the current tab stays.
    if (tab >= 0 && tab < tabs_->count())
        tabs_->setCurrentIndex(tab);
}

int ScreenForm::CurrentTab() const
{
    return tabs_->currentIndex();
}

QWidget* ScreenForm::AddTab(const QString& caption)
{
    auto* page = new QWidget(tabs_);
    tarn::ui::Compact(*new QVBoxLayout(page), tarn::ui::PageMargins);
    tabs_->addTab(page, caption);
    return page;
}

QGroupBox* ScreenForm::AddFrame(const QString& frames, int index, const QString& caption, QWidget* parent,
                                Qt::Orientation orientation)
{
    auto* frame = new QGroupBox(caption, parent);
    frame->setObjectName(QStringLiteral("%1_%2").arg(frames).arg(index));
    // Horizontal frames hold rows of choices, with three times the spacing and a closing stretch
    // that AddToParent keeps last; vertical frames stack widgets with no stretch.
    QBoxLayout* layout = orientation == Qt::Horizontal ? static_cast<QBoxLayout*>(new QHBoxLayout(frame))
                                                       : static_cast<QBoxLayout*>(new QVBoxLayout(frame));
    const int spacing = orientation == Qt::Horizontal ? 3 * tarn::ui::FormSpacing : tarn::ui::FormSpacing;
    tarn::ui::Compact(*layout, tarn::ui::FrameMargins, spacing);
    if (orientation == Qt::Horizontal)
        layout->addStretch();
    // The frame is appended directly, not through AddToParent, so it goes after any stretch the
    // parent already has.
    if (parent && parent->layout())
        parent->layout()->addWidget(frame);
    RegisterFrame(frames, index, frame);
    return frame;
}

void ScreenForm::RegisterFrame(const QString& frames, int index, QWidget* frame)
{
    // A second frame with the same name and index replaces the first in the lookup.
    frames_[frames][index] = frame;
}

NumericBox* ScreenForm::AddBox(int index, QWidget* parent)
{
    auto* box = new NumericBox(*this, index, parent);
    // Left alignment keeps the fixed-width box at the frame's left edge.
    AddToParent(parent, box, Qt::AlignLeft);
    boxes_.Add(index, box);
    return box;
}

QRadioButton* ScreenForm::AddOption(const QString& pair, int index, const QString& caption, QWidget* parent)
{
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(QStringLiteral("%1_%2").arg(pair).arg(index));
    AddToParent(parent, button);
    // One QButtonGroup is made per pair name, on the pair's first button, and it keeps the pair's
    // buttons exclusive. A repeated index replaces the earlier button in the lookup.
    QButtonGroup*& group = optionGroups_[pair];
    if (!group)
        group = new QButtonGroup(this);
    group->addButton(button, index);
    options_[pair][index] = button;
    // Only clicked() is forwarded, and only with the pair's name, so the controller reads which
    // button is checked itself.
    connect(button, &QRadioButton::clicked, this, [this, pair] {
        if (controller_)
            controller_->OptionClicked(pair);
    });
    return button;
}

QLineEdit* ScreenForm::AddControl(const QString& control, int index, QWidget* parent)
{
    // Controls are plain line edits with no controller hooks.
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("%1_%2").arg(control).arg(index));
    edit->setFixedWidth(BoxWidth);
    AddToParent(parent, edit, Qt::AlignLeft);
    controls_[control][index] = edit;
    return edit;
}

QWidget* ScreenForm::MakeAlarmLamp(QWidget* parent)
{
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    tarn::ui::Compact(*row, tarn::ui::NoMargins);
    auto* lamp = new QFrame(holder);
    // The lamp is named by its position in the lamp list, which AlarmLamp's index follows.
    lamp->setObjectName(QStringLiteral("shpAlarm_%1").arg(alarmLamps_.size()));
    lamp->setFrameShape(QFrame::Box);
    lamp->setFixedSize(LampSize, LampSize);
    row->addWidget(lamp);
    alarmLamps_.push_back(lamp);
    auto* label = new QLabel(QStringLiteral("ALARM SIGNAL"), holder);
    label->setObjectName(QStringLiteral("labAlarm"));
    row->addWidget(label);
    // The stretch keeps the lamp and its label at the left of the row.
    row->addStretch();
    if (parent && parent->layout())
        parent->layout()->addWidget(holder);
    return holder;
}

QWidget* ScreenForm::Column(QWidget* parent)
{
    auto* column = new QWidget(parent);
    tarn::ui::Compact(*new QVBoxLayout(column), tarn::ui::NoMargins);
    if (parent && parent->layout())
        parent->layout()->addWidget(column);
    return column;
}

QWidget* ScreenForm::Row(QWidget* parent)
{
    auto* row = new QWidget(parent);
    tarn::ui::Compact(*new QHBoxLayout(row), tarn::ui::NoMargins);
    if (parent && parent->layout())
        parent->layout()->addWidget(row);
    return row;
}

} // namespace tarn::screens
