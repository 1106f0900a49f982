/*
 * Builds the two start-up forms and works out where the preparation box sits relative to the
 * splash. SetupSplash holds one margin-free label, so loadPicture can size both label and window
 * exactly to the picture. SetupInit places its icon, word-wrapped text and textless progress bar
 * at fixed coordinates in a fixed 369 by 89 box, with its caption and text taken from the message
 * table. PlaceInitBelowSplash only calculates a point from rectangles; moving the box is left to
 * the caller.
 */
#include "setup/shell/startup_forms.h"

#include "setup/engine/message_table.h"

#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QStyle>
#include <QVBoxLayout>

namespace tarn::setup {

SetupSplash::SetupSplash()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_image(new QLabel(this))
{
    setObjectName(QStringLiteral("TSetupSplash"));
    m_image->setObjectName(QStringLiteral("Image"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_image);
}

bool SetupSplash::loadPicture(const QString& nativeFile)
{
    QPixmap picture;
    // A file that fails to load leaves the current picture and both sizes as they were.
    if (!picture.load(nativeFile))
        return false;
    m_image->setPixmap(picture);
    m_image->setFixedSize(picture.size());
    setFixedSize(picture.size());
    return true;
}

SetupInit::SetupInit(const MessageTable& messages, bool removal)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_label(new QLabel(this))
    , m_progress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("TSetupInit"));
    setFixedSize(369, 89);
    setWindowTitle(messages.text(Message::WizardCaption));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("Image1"));
    icon->setGeometry(16, 16, 32, 32);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    m_label->setObjectName(QStringLiteral("Label1"));
    m_label->setWordWrap(true);
    m_label->setGeometry(56, 16, 297, 33);
    // The language files have no entry for a removal: its text is English only.
    m_label->setText(removal ? QStringLiteral("Kestrel is preparing the Kestrel Wizard which will remove this application. Please wait.")
                             : messages.text(24));
    m_progress->setObjectName(QStringLiteral("ProgressBar"));
    m_progress->setGeometry(16, 56, 337, 17);
    m_progress->setTextVisible(false);
}

QPoint PlaceInitBelowSplash(const QRect& splash, const QSize& init, const QRect& screen)
{
    int left = splash.left() + splash.width() / 2 + 50;
    int top = splash.top() + splash.height() + 25;
    // QRect::right() is one less than the outer edge, hence the +1. Example: a splash at top 400,
    // 300 high, on a 768-high screen gives top 725 and maxBottom 723; a box 89 high would end at
    // 814, so top becomes 723 - 89 = 634.
    const int maxRight = screen.right() + 1 - 25;
    const int maxBottom = screen.bottom() + 1 - 45;
    if (left + init.width() > maxRight)
        left = maxRight - init.width();
    if (top + init.height() > maxBottom)
        top = maxBottom - init.height();
    return {left, top};
}

} // namespace tarn::setup
