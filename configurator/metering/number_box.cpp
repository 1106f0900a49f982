#include "configurator/metering/number_box.h"

#include "configurator/screens/editing_rules.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace tarn::metering {

NumberBox::NumberBox(int index, QWidget* parent) : SelectOnClickBox(parent), index_(index)
{
    setObjectName(QStringLiteral("txtGeneric_%1").arg(index));
}

void NumberBox::focusInEvent(QFocusEvent* event)
{
    SelectOnClickBox::focusInEvent(event);
    if (events_ && !IsWindowFocusChange(event->reason()))
        events_->BoxFocusIn(index_);
}

void NumberBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (events_ && !IsWindowFocusChange(event->reason()))
        events_->BoxFocusOut(index_);
}

void NumberBox::keyPressEvent(QKeyEvent* event)
{
    if (!events_) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    const std::optional<int> screenKey = ScreenKeyCode(*event);
    if (!screenKey) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Enter is the screen's alone; a typed key reaches the box unless the screen
    // cancelled it.
    int code = *screenKey;
    events_->BoxKeyPress(index_, code);
    if (code != 0 && *screenKey != tarn::screens::KeyEnter)
        QLineEdit::keyPressEvent(event);
    else
        event->accept();
}

void NumberBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLineEdit::mouseDoubleClickEvent(event);
    if (events_)
        events_->BoxDoubleClick(index_);
}

NumberBoxes::~NumberBoxes()
{
    for (auto& [index, box] : boxes_)
        box->SetEvents(nullptr);
}

NumberBox* NumberBoxes::Box(int index) const
{
    const auto found = boxes_.find(index);
    return found == boxes_.end() ? nullptr : found->second;
}

QString NumberBoxes::Text(int box) const
{
    const NumberBox* b = Box(box);
    return b ? b->text() : QString();
}

void NumberBoxes::SetText(int box, const QString& text)
{
    if (NumberBox* b = Box(box))
        b->setText(text);
}

void NumberBoxes::SelectAll(int box)
{
    if (NumberBox* b = Box(box))
        b->selectAll();
}

void NumberBoxes::SetTypingLimit(int box, int maxLength)
{
    if (NumberBox* b = Box(box))
        b->SetTypingLimit(maxLength);
}

void NumberBoxes::Focus(int box)
{
    if (NumberBox* b = Box(box))
        b->setFocus(Qt::OtherFocusReason);
}

void NumberBoxes::SetEnabled(int box, bool enabled)
{
    if (NumberBox* b = Box(box))
        b->setEnabled(enabled);
}

bool NumberBoxes::IsEnabled(int box) const
{
    const NumberBox* b = Box(box);
    return b && b->isEnabled();
}

} // namespace tarn::metering
