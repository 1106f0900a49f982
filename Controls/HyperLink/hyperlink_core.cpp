/*
 * Holds the hyperlink label's state and behaviour apart from any widget: properties with their
 * defaults, persistence through a property bag, the resolved appearance and centred layout, hot
 * tracking and opening the URL. It reaches its host only through the HyperLinkSurface reference it
 * was built with, which must outlive it. Setters that change a value emit propertyChanged and,
 * where the look depends on it, run ApplyAppearance. ApplyAppearance picks normal or hot values,
 * refreshes appearance_, calls SizeAndCenter and repaints. A tick source polls a cursor probe
 * while the control is shown, tracked and not in design mode, flipping hot_ and raising MouseEnter
 * or MouseLeave.
 */
#include "Controls/HyperLink/hyperlink_core.h"

#include "Controls/HyperLink/about_box.h"
#include "Controls/HyperLink/hyperlink_surface.h"
#include "Controls/HyperLink/library_identity.h"
#include "Controls/HyperLink/picture_size.h"
#include "Controls/HyperLink/property_bag.h"

#include <QFontMetrics>
#include <QPixmap>
#include <algorithm>

namespace tarn::hyperlink {
namespace {

// A picture-style control with no picture still takes this much room.
constexpr QSize kMissingPictureSize{10, 10};
// Room around the content for the focus rectangle.
constexpr int kBorder = 2;

} // namespace

// An empty caption still measures one line high with zero width. Otherwise QFontMetrics::size
// measures the text, counting each newline as a new line.
QSize captionSize(const QString& text, const QFont& font)
{
    const QFontMetrics metrics(font);
    if (text.isEmpty())
        return {0, metrics.height()};
    return metrics.size(0, text);
}

QString HyperLinkCore::defaultCaption()
{
    return QString::fromLatin1(kMakerAddress);
}

QString HyperLinkCore::defaultURL()
{
    return QString::fromLatin1(kMakerPage);
}

// The sixteen persisted property names, spelled as ReadProperties and WriteProperties use them;
// the list is built once, on first call.
const QStringList& HyperLinkCore::propertyKeys()
{
    static const QStringList keys = {
        QStringLiteral("AutoSize"),   QStringLiteral("BackColor"),    QStringLiteral("BackColorHot"),
        QStringLiteral("Caption"),    QStringLiteral("CaptionHot"),   QStringLiteral("DrawFocus"),
        QStringLiteral("ForeColor"),  QStringLiteral("ForeColorHot"), QStringLiteral("Font"),
        QStringLiteral("FontHot"),    QStringLiteral("HotTracking"),  QStringLiteral("MouseIcon"),
        QStringLiteral("Picture"),    QStringLiteral("PictureHot"),   QStringLiteral("Style"),
        QStringLiteral("URL"),
    };
    return keys;
}

HyperLinkCore::HyperLinkCore(HyperLinkSurface& surface, QObject* parent)
    : QObject(parent),
      surface_(surface),
      probe_(std::make_shared<ScreenCursorProbe>()),
      opener_(desktopUrlOpener()),
      caption_(defaultCaption()),
      captionHot_(defaultCaption()),
      url_(defaultURL()),
      cursor_(Qt::PointingHandCursor)
{
    // The ticker starts inactive and runs only once onShow calls updateHitTestTimer.
    setTickSource(std::make_unique<TimerTickSource>());
    // Placeholder fonts keep font_ and fontHot_ non-null until InitProperties or ReadProperties
    // replace them; no notice is sent because nothing is laid out yet.
    holdFont(font_, FontObject::create(QFont()), false);
    holdFont(fontHot_, FontObject::create(QFont()), false);
}

HyperLinkCore::~HyperLinkCore()
{
    // Stops shared font objects, which may outlive this core, from calling back into it during
    // destruction.
    disconnect(fontConnection_);
    disconnect(fontHotConnection_);
}

void HyperLinkCore::setCursorProbe(std::shared_ptr<CursorProbe> probe)
{
    if (probe)
        probe_ = std::move(probe);
}

void HyperLinkCore::setTickSource(std::unique_ptr<TickSource> ticker)
{
    if (!ticker)
        return;
    // The new ticker inherits the old one's running state, and the old one is stopped before it is
    // destroyed.
    const bool wasActive = ticker_ && ticker_->isActive();
    if (ticker_)
        ticker_->setActive(false);
    ticker_ = std::move(ticker);
    ticker_->setHandler([this] { hitTestTick(); });
    ticker_->setActive(wasActive);
}

void HyperLinkCore::setUrlOpener(std::shared_ptr<UrlOpener> opener)
{
    if (opener)
        opener_ = std::move(opener);
}

void HyperLinkCore::ReadUserMode()
{
    // No answer from the host leaves designMode_ unchanged; UserMode false means design mode.
    if (const std::optional<bool> userMode = surface_.ambientUserMode())
        designMode_ = !*userMode;
}

void HyperLinkCore::InitProperties()
{
    ReadUserMode();
    autoSize_ = true;
    backColor_ = kDefaultBackColor;
    foreColor_ = kDefaultForeColor;
    backColorHot_ = kDefaultBackColorHot;
    foreColorHot_ = kDefaultForeColorHot;
    caption_ = defaultCaption();
    captionHot_ = defaultCaption();
    drawFocus_ = true;
    // Fonts come from the host's ambient font, without notice, because ApplyAppearance runs at the
    // end anyway.
    holdFont(font_, FontObject::create(surface_.ambientFont()), false);
    holdFont(fontHot_, FontObject::create(surface_.ambientFont()), false);
    hotTracking_ = kDefaultHotTracking;
    mouseIcon_ = QImage();
    picture_ = QImage();
    pictureHot_ = QImage();
    style_ = kDefaultStyle;
    url_ = defaultURL();
    // The cursor and appearance are applied once, after every field is set.
    ApplyMouseIcon();
    ApplyAppearance();
}

void HyperLinkCore::ReadProperties(const PropertyBag& bag)
{
    ReadUserMode();
    const QFont ambient = surface_.ambientFont();
    // Each key falls back to the same default InitProperties uses, so a bag missing a key behaves
    // like a fresh control. Both fonts default to the ambient font.
    autoSize_ = bag.readBool(QStringLiteral("AutoSize"), true);
    backColor_ = bag.readUInt32(QStringLiteral("BackColor"), kDefaultBackColor);
    backColorHot_ = bag.readUInt32(QStringLiteral("BackColorHot"), kDefaultBackColorHot);
    caption_ = bag.readString(QStringLiteral("Caption"), defaultCaption());
    captionHot_ = bag.readString(QStringLiteral("CaptionHot"), defaultCaption());
    drawFocus_ = bag.readBool(QStringLiteral("DrawFocus"), true);
    foreColor_ = bag.readUInt32(QStringLiteral("ForeColor"), kDefaultForeColor);
    foreColorHot_ = bag.readUInt32(QStringLiteral("ForeColorHot"), kDefaultForeColorHot);
    holdFont(font_, FontObject::create(bag.readFont(QStringLiteral("Font"), ambient)), false);
    holdFont(fontHot_, FontObject::create(bag.readFont(QStringLiteral("FontHot"), ambient)), false);
    hotTracking_ = bag.readInt32(QStringLiteral("HotTracking"), kDefaultHotTracking);
    mouseIcon_ = bag.readPicture(QStringLiteral("MouseIcon"), QImage());
    picture_ = bag.readPicture(QStringLiteral("Picture"), QImage());
    pictureHot_ = bag.readPicture(QStringLiteral("PictureHot"), QImage());
    style_ = bag.readInt32(QStringLiteral("Style"), kDefaultStyle);
    url_ = bag.readString(QStringLiteral("URL"), defaultURL());
    ApplyMouseIcon();
    ApplyAppearance();
}

void HyperLinkCore::WriteProperties(PropertyBag& bag) const
{
    // Each value is passed with the default ReadProperties falls back to for the same key, the
    // ambient font included.
    const QFont ambient = surface_.ambientFont();
    bag.write(QStringLiteral("AutoSize"), autoSize_, true);
    bag.write(QStringLiteral("BackColor"), backColor_, kDefaultBackColor);
    bag.write(QStringLiteral("BackColorHot"), backColorHot_, kDefaultBackColorHot);
    bag.write(QStringLiteral("Caption"), caption_, defaultCaption());
    bag.write(QStringLiteral("CaptionHot"), captionHot_, defaultCaption());
    bag.write(QStringLiteral("DrawFocus"), drawFocus_, true);
    bag.write(QStringLiteral("ForeColor"), foreColor_, kDefaultForeColor);
    bag.write(QStringLiteral("ForeColorHot"), foreColorHot_, kDefaultForeColorHot);
    bag.write(QStringLiteral("Font"), font_->font(), ambient);
    bag.write(QStringLiteral("FontHot"), fontHot_->font(), ambient);
    bag.write(QStringLiteral("HotTracking"), hotTracking_, kDefaultHotTracking);
    bag.write(QStringLiteral("MouseIcon"), mouseIcon_, QImage());
    bag.write(QStringLiteral("Picture"), picture_, QImage());
    bag.write(QStringLiteral("PictureHot"), pictureHot_, QImage());
    bag.write(QStringLiteral("Style"), style_, kDefaultStyle);
    bag.write(QStringLiteral("URL"), url_, defaultURL());
}

void HyperLinkCore::ApplyAppearance()
{
    // Hot values apply only in normal hot-tracking mode while the cursor is inside; in every other
    // mode the normal values are shown.
    const bool hot = hotTracking_ == celTAHotTrackingNormal && hot_;
    const FontRef& font = hot ? fontHot_ : font_;
    const OleColor back = hot ? backColorHot_ : backColor_;
    const OleColor fore = hot ? foreColorHot_ : foreColor_;
    const QString& caption = hot ? captionHot_ : caption_;
    const QImage& picture = hot ? pictureHot_ : picture_;

    // Only the visible element's fields are refreshed; the hidden element keeps whatever it last
    // held.
    appearance_.surfaceBackColor = back;
    if (style_ == celTAStyleText) {
        appearance_.labelFont = font->font();
        appearance_.labelBackColor = back;
        appearance_.labelForeColor = fore;
        appearance_.labelCaption = caption;
        appearance_.pictureVisible = false;
        appearance_.labelVisible = true;
    } else {
        // Any style other than text shows the picture.
        appearance_.picture = picture;
        appearance_.labelVisible = false;
        appearance_.pictureVisible = true;
    }
    // SizeAndCenter reads appearance_, so it must run after the fields above are set.
    SizeAndCenter();
    surface_.repaintSurface();
}

void HyperLinkCore::SizeAndCenter()
{
    // With AutoSize on, the surface fits the larger of the normal and hot content plus the focus
    // border, so switching to hot never clips. An 80 x 14 normal caption and a 90 x 16 hot caption
    // give 92 x 18. An empty caption is measured as "X", and a missing picture counts as 10 x 10.
    if (autoSize_) {
        QSize normal;
        QSize hot;
        if (style_ != celTAStyleText) {
            const auto sized = [this](const QImage& p) {
                return p.isNull() ? kMissingPictureSize
                                  : pictureSizeInPixels(p, surface_.dotsPerInchX(), surface_.dotsPerInchY());
            };
            normal = sized(picture_);
            hot = sized(pictureHot_);
        } else {
            const auto measured = [](const QString& text, const FontRef& font) {
                return captionSize(text.isEmpty() ? QStringLiteral("X") : text, font->font());
            };
            normal = measured(caption_, font_);
            hot = measured(captionHot_, fontHot_);
        }
        surface_.resizeSurface(QSize(std::max(normal.width(), hot.width()) + kBorder,
                                     std::max(normal.height(), hot.height()) + kBorder));
    }

    // The size is read back after any resize, so centring works even when AutoSize is off and
    // content is larger than the surface, which gives negative offsets. In a 100 x 20 surface an
    // 80 x 14 label is placed at (10, 3).
    const QSizeF surface(surface_.surfaceSize());
    const auto centred = [&surface](const QSizeF& element) {
        return QRectF(QPointF((surface.width() - element.width()) / 2.0,
                              (surface.height() - element.height()) / 2.0),
                      element);
    };
    // Both rectangles are computed every time, whichever element is visible.
    layout_.label = centred(QSizeF(captionSize(appearance_.labelCaption, appearance_.labelFont)));
    layout_.picture = centred(QSizeF(
        pictureSizeInPixels(appearance_.picture, surface_.dotsPerInchX(), surface_.dotsPerInchY())));
}

void HyperLinkCore::onResize()
{
    // resizeSurface inside SizeAndCenter can raise a resize event that comes back here; the flag
    // drops that nested call instead of recursing.
    if (resizing_)
        return;
    resizing_ = true;
    SizeAndCenter();
    resizing_ = false;
}

void HyperLinkCore::ApplyMouseIcon()
{
    // A null icon falls back to the pointing hand.
    cursor_ = mouseIcon_.isNull() ? QCursor(Qt::PointingHandCursor) : QCursor(QPixmap::fromImage(mouseIcon_));
    surface_.applyCursor(cursor_);
}

void HyperLinkCore::updateHitTestTimer()
{
    // The timer runs only while hot tracking is on, the surface is shown and the container is not
    // in design mode.
    ticker_->setActive(hotTracking_ != celTAHotTrackingNone && shown_ && !designMode_);
}

void HyperLinkCore::onShow()
{
    shown_ = true;
    updateHitTestTimer();
}

void HyperLinkCore::onHide()
{
    shown_ = false;
    ticker_->setActive(false);
}

void HyperLinkCore::onGotFocus()
{
    focus_ = true;
    // Focus changes repaint only when DrawFocus is set.
    if (drawFocus_)
        surface_.repaintSurface();
}

void HyperLinkCore::onLostFocus()
{
    focus_ = false;
    if (drawFocus_)
        surface_.repaintSurface();
}

QRect HyperLinkCore::GetHitRect() const
{
    return surface_.hitRect();
}

void HyperLinkCore::hitTestTick()
{
    const CursorSample sample = probe_->sample(surface_.hitTestWindow());
    // While any window holds the mouse the hot state is frozen, so a drag does not toggle it.
    if (sample.captured)
        return;
    const bool inside = sample.overHitWindow && GetHitRect().contains(sample.clientPos);
    // Only a change of state acts, so MouseEnter and MouseLeave fire once per crossing in any mode
    // that runs the timer. The look changes only in normal mode.
    if (inside == hot_)
        return;
    hot_ = inside;
    if (hotTracking_ == celTAHotTrackingNormal) {
        ApplyAppearance();
        surface_.repaintSurface();
    }
    if (hot_)
        emit MouseEnter();
    else
        emit MouseLeave();
}

OpenResult HyperLinkCore::OpenURL()
{
    bool cancel = false;
    // Handlers receive cancel through the Click signal; if it comes back true, the URL is not
    // opened.
    emit Click(cancel);
    if (cancel)
        return OpenResult::Cancelled;
    return openIfAllowed(url_, *opener_);
}

void HyperLinkCore::About()
{
    // The box lives on the stack: DoModal returns once it is hidden, and the box is destroyed when
    // this method returns.
    AboutBox box(opener_);
    box.DoModal(surface_.ownerWindow());
}

template <typename T>
bool HyperLinkCore::assign(T& member, const T& value, const char* name)
{
    // Equal values are ignored without a signal; a true result tells the caller to refresh.
    if (member == value)
        return false;
    member = value;
    emit propertyChanged(QString::fromLatin1(name));
    return true;
}

void HyperLinkCore::setAutoSize(bool value)
{
    if (assign(autoSize_, value, "AutoSize"))
        SizeAndCenter();
}

void HyperLinkCore::setBackColor(OleColor value)
{
    if (assign(backColor_, value, "BackColor"))
        ApplyAppearance();
}

void HyperLinkCore::setForeColor(OleColor value)
{
    if (assign(foreColor_, value, "ForeColor"))
        ApplyAppearance();
}

void HyperLinkCore::setBackColorHot(OleColor value)
{
    if (assign(backColorHot_, value, "BackColorHot"))
        ApplyAppearance();
}

void HyperLinkCore::setForeColorHot(OleColor value)
{
    if (assign(foreColorHot_, value, "ForeColorHot"))
        ApplyAppearance();
}

void HyperLinkCore::setCaption(const QString& value)
{
    if (assign(caption_, value, "Caption"))
        ApplyAppearance();
}

void HyperLinkCore::setCaptionHot(const QString& value)
{
    if (assign(captionHot_, value, "CaptionHot"))
        ApplyAppearance();
}

void HyperLinkCore::setStyle(qint32 value)
{
    if (assign(style_, value, "Style"))
        ApplyAppearance();
}

void HyperLinkCore::setURL(const QString& value)
{
    // The URL is not drawn, so no appearance update follows.
    assign(url_, value, "URL");
}

void HyperLinkCore::setDrawFocus(bool value)
{
    // While the control holds the focus the rectangle appears or disappears with the setting.
    if (assign(drawFocus_, value, "DrawFocus") && focus_)
        surface_.repaintSurface();
}

void HyperLinkCore::setHotTracking(qint32 value)
{
    if (value == hotTracking_)
        return;
    // Stopping the ticker and then re-evaluating restarts it under the new mode; a switch to none
    // leaves it stopped.
    ticker_->setActive(false);
    hotTracking_ = value;
    emit propertyChanged(QStringLiteral("HotTracking"));
    updateHitTestTimer();
}

void HyperLinkCore::setPicture(const QImage& picture)
{
    // Pictures and the mouse icon are stored and announced unconditionally, even when the same
    // image is set again.
    picture_ = picture;
    emit propertyChanged(QStringLiteral("Picture"));
    ApplyAppearance();
}

void HyperLinkCore::setPictureHot(const QImage& picture)
{
    pictureHot_ = picture;
    emit propertyChanged(QStringLiteral("PictureHot"));
    ApplyAppearance();
}

void HyperLinkCore::setMouseIcon(const QImage& icon)
{
    mouseIcon_ = icon;
    emit propertyChanged(QStringLiteral("MouseIcon"));
    ApplyMouseIcon();
}

void HyperLinkCore::holdFont(FontRef& slot, const FontRef& font, bool notify)
{
    // The slot's address selects its connection and notice name, so only font_ and fontHot_ may be
    // passed.
    QMetaObject::Connection& connection = &slot == &font_ ? fontConnection_ : fontHotConnection_;
    const QString name = &slot == &font_ ? QStringLiteral("Font") : QStringLiteral("FontHot");
    // Dropping the old connection first means a font object no longer held stops notifying this
    // core, while other holders of it are still notified.
    disconnect(connection);
    slot = font;
    connection = connect(font.get(), &FontObject::fontChanged, this,
                         [this, name](const QString& attribute) { fontChanged(name, attribute); });
    // With notice, propertyChanged carries the bare name, "Font" or "FontHot".
    if (notify)
        fontChanged(name, QString());
}

void HyperLinkCore::fontChanged(const QString& noticeName, const QString& attribute)
{
    // The notice joins slot and attribute names: Bold changing on the hot font gives
    // "FontHotBold".
    emit propertyChanged(noticeName + attribute);
    ApplyAppearance();
}

void HyperLinkCore::setFont(const FontRef& font)
{
    // A null font is refused with a warning, and the current font object stays bound.
    if (!font) {
        qWarning("hyperlink: a Font must be a font object; the control keeps its font");
        return;
    }
    holdFont(font_, font, true);
}

void HyperLinkCore::setFontHot(const FontRef& font)
{
    if (!font) {
        qWarning("hyperlink: a FontHot must be a font object; the control keeps its font");
        return;
    }
    holdFont(fontHot_, font, true);
}

} // namespace tarn::hyperlink
