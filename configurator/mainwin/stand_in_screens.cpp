/*
 * Makes plain placeholder pages for the six screens inside a client area, each created on first
 * use. CaptionScreen builds one page: a grey background, a bold caption, a row of lamp frames that
 * start black, and a read-only version box on the System Configuration page only. StandInScreens
 * keeps one page pointer per screen in screens_ and creates it through Load, parented to the area.
 * Its ScreenHost methods move, resize, show and hide these pages, paint their lamps and fill the
 * version box. The remaining hooks either do nothing or record a flag.
 */
#include "configurator/mainwin/stand_in_screens.h"

#include "configurator/mainwin/main_window_state.h"
#include "configurator/mainwin/window_geometry.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tarn::mainwin {

namespace {

// Indexed by screen number, so Caption(3) gives "Analysis".
const std::array<const char*, 6> Captions{"System Configuration", "Setting Adjustments", "Control Gain",
                                          "Analysis", "Protection Settings", "Metering, Operation and Alarms"};

// Screen 1 gets three lamps, the Analysis screen four and every other screen one.
int LampCount(int screen)
{
    return screen == 1 ? 3 : screen == AnalysisScreen ? 4 : 1;
}

// Both the Window and Base roles are set, so one call colours frames, which fill with Window, as
// well as line edits, which fill with Base. The colour only shows on widgets that have
// autoFillBackground set.
void paint(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    palette.setColor(QPalette::Base, colour);
    widget->setPalette(palette);
}

} // namespace

CaptionScreen::CaptionScreen(int index, const QString& caption, int lamps, QWidget* parent)
    : QWidget(parent), index_(index), caption_(caption)
{
    // For example, index 2 gives the object name ORVA02, and the Tag property holds "2".
    setObjectName(QStringLiteral("ORVA0%1").arg(index));
    setProperty("Tag", QString::number(index));
    setAutoFillBackground(true);
    paint(this, QColor(192, 192, 192));
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(caption, this);
    QFont font = title->font();
    font.setBold(true);
    font.setPointSize(font.pointSize() + 4);
    title->setFont(font);
    column->addWidget(title);
    // Only this page creates version_, so VersionBox() returns null on every other page.
    if (index == SystemConfigScreen) {
        auto* grid = new QGridLayout;
        grid->addWidget(new QLabel(QStringLiteral("Firmware Version"), this), 0, 0);
        // The placeholder text is the same text ShowDisconnectedVersion writes back, with the same
        // cyan colour.
        version_ = new QLineEdit(QStringLiteral("x.xx.xx"), this);
        version_->setObjectName(QStringLiteral("txtVersion(1)"));
        version_->setReadOnly(true);
        version_->setMaximumWidth(120);
        version_->setAutoFillBackground(true);
        paint(version_, QColor(0, 255, 255));
        grid->addWidget(version_, 0, 1);
        column->addLayout(grid);
    }
    column->addStretch(1);
    auto* lampRow = new QHBoxLayout;
    for (int i = 0; i < lamps; ++i) {
        auto* lamp = new QFrame(this);
        lamp->setObjectName(QStringLiteral("shpAlarm(%1)").arg(i));
        lamp->setFixedSize(18, 18);
        lamp->setFrameShape(QFrame::Box);
        lamp->setAutoFillBackground(true);
        paint(lamp, QColor(0, 0, 0));
        lampRow->addWidget(lamp);
        lamps_.push_back(lamp);
    }
    lampRow->addWidget(new QLabel(QStringLiteral("ALARM SIGNAL"), this));
    lampRow->addStretch(1);
    column->addLayout(lampRow);
}

QFrame* CaptionScreen::AlarmLamp(int lamp) const
{
    // A lamp number outside 0..count−1 gives null. AlarmColour then returns an invalid QColor and
    // SetAlarmColour does nothing.
    return lamp >= 0 && lamp < int(lamps_.size()) ? lamps_[std::size_t(lamp)] : nullptr;
}

QColor CaptionScreen::AlarmColour(int lamp) const
{
    QFrame* frame = AlarmLamp(lamp);
    return frame ? frame->palette().color(QPalette::Window) : QColor();
}

void CaptionScreen::SetAlarmColour(int lamp, const QColor& colour)
{
    if (QFrame* frame = AlarmLamp(lamp))
        paint(frame, colour);
}

StandInScreens::StandInScreens(QWidget& area) : area_(area) {}

QString StandInScreens::Caption(int screen)
{
    // A screen outside 0..ScreenCount−1 gives an empty caption.
    return screen >= 0 && screen < ScreenCount ? QString::fromLatin1(Captions[std::size_t(screen)]) : QString();
}

CaptionScreen& StandInScreens::Load(int screen)
{
    // The slot is taken by reference so that the page created below is stored in screens_. screen
    // must lie in 0..5.
    CaptionScreen*& slot = screens_[std::size_t(screen)];
    if (!slot)
        slot = new CaptionScreen(screen, Caption(screen), LampCount(screen), &area_);
    return *slot;
}

void StandInScreens::PrepareScreen(int screen, double topTwips, double leftTwips)
{
    CaptionScreen& form = Load(screen);
    // The page stays hidden here; only ShowScreenForm makes it visible.
    form.hide();
    // A DPI of zero or less falls back to 96. At 96 DPI a left offset of 1440 twips moves the page
    // 96 pixels.
    const double dpi = area_.logicalDpiY() > 0 ? area_.logicalDpiY() : 96.0;
    form.move(TwipsToPixels(leftTwips, dpi), TwipsToPixels(topTwips, dpi));
    form.resize(area_.size());
}

void StandInScreens::ShowScreenForm(int screen)
{
    CaptionScreen& form = Load(screen);
    // The page is resized again because the area may have changed size since PrepareScreen ran.
    form.resize(area_.size());
    form.show();
    form.raise();
}

void StandInScreens::HideScreenForm(int screen)
{
    // Unlike the other methods, this does not call Load, so hiding a screen that was never made
    // does nothing and creates nothing.
    if (CaptionScreen* form = screens_[std::size_t(screen)])
        form->hide();
}

void StandInScreens::SetAlarmLampColour(int screen, int lamp, const QColor& colour)
{
    Load(screen).SetAlarmColour(lamp, colour);
}

void StandInScreens::ShowDisconnectedVersion()
{
    // Load guarantees the System Configuration page exists, and that page always has its version
    // box.
    CaptionScreen& form = Load(SystemConfigScreen);
    form.VersionBox()->setText(QStringLiteral("x.xx.xx"));
    paint(form.VersionBox(), QColor(0, 255, 255));
}

void StandInScreens::ShowConnectedVersion(const QString& firmwareVersion)
{
    CaptionScreen& form = Load(SystemConfigScreen);
    form.VersionBox()->setText(firmwareVersion);
    // A connected version is shown on yellow, while the disconnected placeholder stays on cyan.
    paint(form.VersionBox(), QColor(255, 255, 0));
}

} // namespace tarn::mainwin
