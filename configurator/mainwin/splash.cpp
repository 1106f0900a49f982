/*
 * Builds the start-up dialog as a boxed column of centred labels, with a version label taken from
 * the build info. A single-shot timer accepts the dialog when its interval runs out. The interval
 * is ShowMs passed through tarn::scaledMs. showEvent centres the dialog on its screen and only
 * then starts the timer, so the countdown runs from when the dialog appears rather than from when
 * it is built.
 */
#include "configurator/mainwin/splash.h"

#include "configurator/link/common/timing.h"

#include <QFrame>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace tarn::mainwin {

Splash::Splash(const BuildInfoTexts& info, QWidget* parent) : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Splash"));
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::Box);
    auto* column = new QVBoxLayout(frame);
    // grow is the number of points added to the label's default font size, and a grown label is
    // also made bold. A grow of 0 keeps the default font. The label is returned so the caller can
    // keep the one it needs.
    auto add = [&](const QString& name, const QString& text, int grow) {
        auto* label = new QLabel(text, frame);
        label->setObjectName(name);
        label->setAlignment(Qt::AlignCenter);
        if (grow) {
            QFont font = label->font();
            font.setPointSize(font.pointSize() + grow);
            font.setBold(true);
            label->setFont(font);
        }
        column->addWidget(label);
        return label;
    };
    add(QStringLiteral("Label1(1)"), QStringLiteral("Tallis Radadivi"), 6);
    add(QStringLiteral("Label3"), QStringLiteral("TALLIS-TarnQ750-32"), 4);
    add(QStringLiteral("Label1(0)"), QStringLiteral("Digital Voltage Regulator"), 2);
    add(QStringLiteral("Label4"), QStringLiteral("Version"), 0);
    // The version label is kept in version_ so that versionLabel() can hand it out after
    // construction.
    version_ = add(QStringLiteral("lblAboutVersion"), ShortVersionText(info), 0);
    add(QStringLiteral("Label2"), QStringLiteral("Copyright (C) Tallis Radadivi. All rights reserved."), 0);
    outer->addWidget(frame);

    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("SplashTimer"));
    timer_->setSingleShot(true);
    timer_->setInterval(tarn::scaledMs(ShowMs));
    connect(timer_, &QTimer::timeout, this, [this] {
        timer_->stop();
        accept();
    });
}

void Splash::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (QScreen* shown = screen()) {
        const QRect area = shown->geometry();
        // The dialog is centred within the screen's geometry. For example, a 1920-pixel-wide
        // screen at x 0 and a 400-pixel-wide dialog give x = 0 + (1920 − 400) / 2 = 760.
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
    }
    timer_->start();
}

} // namespace tarn::mainwin
