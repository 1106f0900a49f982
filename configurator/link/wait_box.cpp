/*
 * A modeless dialog with a label and a progress bar, starting at the resting caption and zero
 * progress; callers drive it through WaitBoxService. Ignoring the close event keeps the window
 * button from closing it, so Hide takes it off screen.
 */
#include "configurator/link/wait_box.h"

#include "platform/ui/form_style.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tarn::link {

void WaitBox::SetCaption(const QString& caption)
{
    // The caption says what the program is doing: the box widens to show it whole (the
    // form font's title keeper).
    setWindowTitle(caption);
}

WaitBox::WaitBox(QWidget* parent) : QDialog(parent)
{
    setModal(false);
    tarn::ui::UseFormFont(*this);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(QStringLiteral(" Please wait ..."), this);
    progressBar_ = new QProgressBar(this);
    progressBar_->setRange(0, ProgressMaximum);
    progressBar_->setValue(0);
    layout->addWidget(label_);
    layout->addWidget(progressBar_);
    SetCaption(WaitBoxRestingCaption);
}

void WaitBox::Show()
{
    show();
    raise();
}

void WaitBox::SetProgress(int value)
{
    // Values outside 0 to 140 are clamped, so a caller's overshoot leaves the bar full.
    progressBar_->setValue(std::clamp(value, 0, ProgressMaximum));
}

void WaitBox::SetProgressVisible(bool visible)
{
    progressBar_->setVisible(visible);
}

bool WaitBox::IsProgressVisible() const
{
    // isHidden reflects only an explicit hide of the bar, so the answer holds while the box itself
    // is hidden.
    return !progressBar_->isHidden();
}

int WaitBox::progress() const
{
    return progressBar_->value();
}

void WaitBox::closeEvent(QCloseEvent* event)
{
    event->ignore();
}

} // namespace tarn::link
