#include "configurator/link/wait_box.h"

#include "platform/ui/form_style.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <algorithm>

namespace tarn::link {

namespace {

// Beside the caption, a title bar holds the window's icon and its buttons.
constexpr int TitleBarRoom = 120;

} // namespace

int WaitBox::WidthForCaption(const QString& caption) const
{
    // Window managers draw titles in a bold face, often larger than the form font.
    QFont title = font();
    title.setBold(true);
    title.setPointSizeF(title.pointSizeF() * 1.25);
    return QFontMetrics(title).horizontalAdvance(caption) + TitleBarRoom;
}

void WaitBox::SetCaption(const QString& caption)
{
    setWindowTitle(caption);
    // The caption says what the program is doing: the box is wide enough to show it whole.
    setMinimumWidth(WidthForCaption(caption));
    if (width() < minimumWidth())
        resize(minimumWidth(), height());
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
