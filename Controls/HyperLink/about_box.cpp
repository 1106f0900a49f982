/*
 * Builds the library's fixed-size about dialog by hand: a painted logo panel on the left holding
 * the build label, a column of plain-text labels and etched separators on the right, and an OK
 * button. The link label keeps its target in a "tag" property and is watched through the dialog's
 * event filter. A left-button release on it calls openLink, which passes that target and the URL
 * opener to openIfAllowed. OK and the title bar's close both only hide the box, which ends the
 * exec loop DoModal started.
 */
#include "Controls/HyperLink/about_box.h"

#include "Controls/HyperLink/library_identity.h"
#include "Controls/HyperLink/logo_pictures.h"
#include "Controls/HyperLink/ole_color.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

namespace tarn::hyperlink {
namespace {

constexpr int kPanelWidth = 120;
constexpr int kTextLeft = 136;
// The text column runs from x 136 to 14 pixels short of the right edge: 475 - 136 - 14 = 325
// pixels wide.
constexpr int kTextWidth = AboutBox::kSize.width() - kTextLeft - 14;
constexpr int kLogoSize = 64;
constexpr int kBuildMargin = 10;
constexpr OleColor kPanelColor = 0x00800000u;
constexpr OleColor kBuildTextColor = 0x00FFFFFFu;
constexpr OleColor kLinkColor = 0x00FF0000u;

// The side panel: its background picture with the logo on top.
class LogoPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Paints in three layers, each covering the last: the solid panel colour, the background
    // picture stretched to the whole panel, then the logo centred horizontally 20 pixels down.
    // With the 120-pixel panel and 64-pixel logo, the logo sits at x (120 - 64) / 2 = 28.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), toQColor(kPanelColor, palette()));
        painter.drawImage(rect(), logoBackgroundPicture(size()));
        painter.drawImage(QPoint((width() - kLogoSize) / 2, 20), logoPicture(kLogoSize));
    }
};

// One etched line: a shadow line with a highlight line under it.
void addSeparator(QWidget* parent, int top)
{
    const QPalette& palette = parent->palette();
    const struct {
        OleColor color;
        int offset;
    } lines[] = {{kButtonShadow, 0}, {kButtonHighlight, 1}};
    // Each line is a 1-pixel-high frame that fills its own background, with its colour resolved
    // against the parent's palette. The pair draws as the shadow at top and the highlight at top +
    // 1.
    for (const auto& line : lines) {
        auto* frame = new QFrame(parent);
        frame->setGeometry(kTextLeft, top + line.offset, kTextWidth, 1);
        frame->setAutoFillBackground(true);
        QPalette p = frame->palette();
        p.setColor(QPalette::Window, toQColor(line.color, palette));
        frame->setPalette(p);
    }
}

QLabel* addLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry, const QFont& font)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setFont(font);
    // Plain text format keeps captions from being interpreted as rich text markup.
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QString AboutBox::versionText()
{
    // The minor number is padded to two digits with zeros: major 2, minor 3 gives "Version 2.03".
    return QStringLiteral("Version %1.%2").arg(kVersionMajor).arg(kVersionMinor, 2, 10, QLatin1Char('0'));
}

QString AboutBox::buildText()
{
    // Same minor padding, plus the revision padded to four digits: major 2, minor 3, revision 7
    // gives "2.03.0007".
    return QStringLiteral("%1.%2.%3")
        .arg(kVersionMajor)
        .arg(kVersionMinor, 2, 10, QLatin1Char('0'))
        .arg(kVersionRevision, 4, 10, QLatin1Char('0'));
}

AboutBox::AboutBox(std::shared_ptr<UrlOpener> opener, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      opener_(opener ? std::move(opener) : desktopUrlOpener())
{
    setObjectName(QStringLiteral("dlgAbout"));
    // The size is fixed, and every child below is placed at absolute coordinates inside kSize
    // rather than by a layout.
    setFixedSize(kSize);

    QFont fontA(QStringLiteral("Tahoma"));
    fontA.setPointSize(8);
    QFont fontB = fontA;
    fontB.setBold(true);
    setFont(fontA);

    const QString product = QString::fromLatin1(kProductName);
    setWindowTitle(QStringLiteral("About ") + product);

    picLogoBG_ = new LogoPanel(this);
    picLogoBG_->setObjectName(QStringLiteral("picLogoBG"));
    // The build label below is positioned from this panel's size, so this geometry must be set
    // first.
    picLogoBG_->setGeometry(0, 0, kPanelWidth, contentsRect().height());

    lblBuild_ = addLabel(picLogoBG_, "lblBuild", buildText(), QRect(), fontA);
    QPalette white = lblBuild_->palette();
    white.setColor(QPalette::WindowText, toQColor(kBuildTextColor, white));
    lblBuild_->setPalette(white);
    // adjustSize gives the label its text's natural size before the move places it bottom-right. A
    // 50 x 14 label in a 120 x 307 panel lands at x 120 - 10 - 50 = 60, y 307 - 10 - 14 = 283.
    lblBuild_->adjustSize();
    lblBuild_->move(picLogoBG_->width() - kBuildMargin - lblBuild_->width(),
                    picLogoBG_->height() - kBuildMargin - lblBuild_->height());

    addLabel(this, "lblAppName", product, QRect(kTextLeft, 14, kTextWidth, 16), fontB);
    addLabel(this, "lblAppVersion", versionText(), QRect(kTextLeft, 32, kTextWidth, 16), fontB);
    addLabel(this, "lblCopyright0", QStringLiteral("Copyright \u00A9 Ondrel. All rights reserved."),
             QRect(kTextLeft, 60, kTextWidth, 16), fontA);
    addLabel(this, "lblCopyright1", QStringLiteral("Hyperlink label controls for forms and dialogs."),
             QRect(kTextLeft, 78, kTextWidth, 16), fontA);

    lblURL_ = addLabel(this, "lblURL", QString::fromLatin1(kMakerAddress), QRect(kTextLeft, 104, kTextWidth, 16), fontA);
    QPalette blue = lblURL_->palette();
    blue.setColor(QPalette::WindowText, toQColor(kLinkColor, blue));
    lblURL_->setPalette(blue);
    lblURL_->setCursor(Qt::PointingHandCursor);
    // The label shows one string, but the click target is stored separately in "tag" and read back
    // by linkTarget. Changing the displayed text does not change where a click goes.
    lblURL_->setProperty("tag", QString::fromLatin1(kMakerPage));
    lblURL_->installEventFilter(this);

    addSeparator(this, 132);
    QLabel* notice = addLabel(this, "lblDisclaimer",
                              QStringLiteral("This library is provided as is, without warranty of any kind. "
                                             "A click on a hyperlink opens web and mail addresses only; "
                                             "other targets are refused."),
                              QRect(kTextLeft, 142, kTextWidth, 96), fontA);
    notice->setWordWrap(true);
    notice->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    addSeparator(this, 250);

    cmdOK_ = new QPushButton(QStringLiteral("OK"), this);
    cmdOK_->setObjectName(QStringLiteral("cmdOK"));
    cmdOK_->setFont(fontA);
    // The button's right edge is 475 - 14 = 461, the same as the text column's right edge, 136 +
    // 325.
    cmdOK_->setGeometry(kSize.width() - 14 - 84, 264, 84, 26);
    cmdOK_->setDefault(true);
    // OK only hides the box; hiding a modal QDialog ends its exec loop, so DoModal returns.
    connect(cmdOK_, &QPushButton::clicked, this, &QWidget::hide);
}

AboutBox::~AboutBox() = default;

QString AboutBox::linkTarget() const
{
    return lblURL_->property("tag").toString();
}

OpenResult AboutBox::openLink()
{
    return openIfAllowed(linkTarget(), *opener_);
}

bool AboutBox::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release on the link label counts, wherever the press happened. Returning
    // true consumes the event; every other event goes to QDialog.
    if (watched == lblURL_ && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        openLink();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void AboutBox::closeEvent(QCloseEvent* event)
{
    // Closing from the title bar only hides the box; whoever opened it unloads it.
    hide();
    // Ignoring the event refuses the close itself, so only the hide takes effect.
    event->ignore();
}

void AboutBox::DoModal(QWidget* owner)
{
    // setParent resets window flags unless they are passed back, so the current flags are reused
    // to keep the dialog's title-bar buttons.
    if (owner)
        setParent(owner->window(), windowFlags());
    // Centres on the owner's screen, or on the primary screen without an owner; if no screen is
    // found the box stays put. On a 1920 x 1080 screen at the origin the centre is (959, 539). The
    // box's rect centre is (237, 153), so the box moves to (722, 386).
    if (const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    exec();
}

} // namespace tarn::hyperlink
