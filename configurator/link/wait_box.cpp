#include "configurator/link/wait_box.h"

#include <QCloseEvent>

#include <algorithm>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tarn::link {

WaitBox::WaitBox(QWidget* parent) : QDialog(parent)
{
    setModal(false);
    setWindowTitle(WaitBoxRestingCaption);
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(QStringLiteral(" Please wait ..."), this);
    progressBar_ = new QProgressBar(this);
    progressBar_->setRange(0, ProgressMaximum);
    progressBar_->setValue(0);
    layout->addWidget(label_);
    layout->addWidget(progressBar_);
}

void WaitBox::Show()
{
    show();
    raise();
}

void WaitBox::SetProgress(int value)
{
    progressBar_->setValue(std::clamp(value, 0, ProgressMaximum));
}

void WaitBox::SetProgressVisible(bool visible)
{
    progressBar_->setVisible(visible);
}

bool WaitBox::IsProgressVisible() const
{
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
