#pragma once
// The behaviour both hyperlink controls share: their properties with defaults and change
// notices, the choice between the normal and the hot look, sizing to the content, hot tracking
// on a timer, and the click that opens the URL. The windowed and the windowless control are thin
// surfaces over one of these.
#include "Controls/HyperLink/font_object.h"
#include "Controls/HyperLink/hit_testing.h"
#include "Controls/HyperLink/ole_color.h"
#include "Controls/HyperLink/server_lifetime.h"
#include "Controls/HyperLink/url_opening.h"

#include <QCursor>
#include <QImage>
#include <QObject>
#include <QRectF>
#include <QString>
#include <memory>

namespace tarn::hyperlink {

class HyperLinkSurface;
class PropertyBag;

enum CELTAHotTrackingConstants : qint32 {
    celTAHotTrackingNone = 0,
    celTAHotTrackingNormal = 1,
    celTAHotTrackingEventsOnly = 2,
};

enum CELTAStyleConstants : qint32 {
    celTAStyleText = 0,
    celTAStyleImage = 1,
};

// What the caption label and the picture currently show. It changes only when the appearance
// is applied, so a look stays until then even after the properties behind it changed.
struct Appearance {
    OleColor surfaceBackColor = kButtonFace;
    QFont labelFont;
    OleColor labelBackColor = kButtonFace;
    OleColor labelForeColor = 0;
    QString labelCaption;
    bool labelVisible = true;
    QImage picture;
    bool pictureVisible = false;
};

struct ElementLayout {
    QRectF label;
    QRectF picture;
};

// The size of the caption label for a text in a font: the text's extent, line by line.
QSize captionSize(const QString& text, const QFont& font);

class HyperLinkCore : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(quint32 BackColor READ BackColor WRITE setBackColor)
    Q_PROPERTY(quint32 BackColorHot READ BackColorHot WRITE setBackColorHot)
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
    Q_PROPERTY(QString CaptionHot READ CaptionHot WRITE setCaptionHot)
    Q_PROPERTY(bool DrawFocus READ DrawFocus WRITE setDrawFocus)
    Q_PROPERTY(quint32 ForeColor READ ForeColor WRITE setForeColor)
    Q_PROPERTY(quint32 ForeColorHot READ ForeColorHot WRITE setForeColorHot)
    Q_PROPERTY(qint32 HotTracking READ HotTracking WRITE setHotTracking)
    Q_PROPERTY(QImage MouseIcon READ MouseIcon WRITE setMouseIcon)
    Q_PROPERTY(QImage Picture READ Picture WRITE setPicture)
    Q_PROPERTY(QImage PictureHot READ PictureHot WRITE setPictureHot)
    Q_PROPERTY(qint32 Style READ Style WRITE setStyle)
    Q_PROPERTY(QString URL READ URL WRITE setURL)

public:
    static constexpr OleColor kDefaultBackColor = kButtonFace;
    static constexpr OleColor kDefaultForeColor = 0x00FF0000u; // blue
    static constexpr OleColor kDefaultBackColorHot = kButtonFace;
    static constexpr OleColor kDefaultForeColorHot = 0x000000FFu; // red
    static constexpr qint32 kDefaultHotTracking = celTAHotTrackingNormal;
    static constexpr qint32 kDefaultStyle = celTAStyleText;
    static QString defaultCaption();
    static QString defaultURL();
    // The size a new control has before it sizes itself to its content.
    static constexpr QSize kDesignSize{300, 60};
    // The property bag keys in the order they are written.
    static const QStringList& propertyKeys();

    explicit HyperLinkCore(HyperLinkSurface& surface, QObject* parent = nullptr);
    ~HyperLinkCore() override;

    // Container calls.
    void InitProperties();
    void ReadProperties(const PropertyBag& bag);
    void WriteProperties(PropertyBag& bag) const;
    void onShow();
    void onHide();
    void onGotFocus();
    void onLostFocus();
    void onResize();
    // A click on the surface, the caption or the picture.
    OpenResult OpenURL();
    // The container asks whether a point is on the control: always on it.
    static constexpr int kHitResultHit = 3;
    int hitTest(const QPoint&) const { return kHitResultHit; }
    // One tick of the hot-tracking timer.
    void hitTestTick();
    void About();

    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool value);
    OleColor BackColor() const { return backColor_; }
    void setBackColor(OleColor value);
    OleColor ForeColor() const { return foreColor_; }
    void setForeColor(OleColor value);
    OleColor BackColorHot() const { return backColorHot_; }
    void setBackColorHot(OleColor value);
    OleColor ForeColorHot() const { return foreColorHot_; }
    void setForeColorHot(OleColor value);
    QString Caption() const { return caption_; }
    void setCaption(const QString& value);
    QString CaptionHot() const { return captionHot_; }
    void setCaptionHot(const QString& value);
    bool DrawFocus() const { return drawFocus_; }
    void setDrawFocus(bool value);
    FontRef Font() const { return font_; }
    void setFont(const FontRef& font);
    FontRef FontHot() const { return fontHot_; }
    void setFontHot(const FontRef& font);
    qint32 HotTracking() const { return hotTracking_; }
    void setHotTracking(qint32 value);
    QImage MouseIcon() const { return mouseIcon_; }
    void setMouseIcon(const QImage& icon);
    QImage Picture() const { return picture_; }
    void setPicture(const QImage& picture);
    QImage PictureHot() const { return pictureHot_; }
    void setPictureHot(const QImage& picture);
    qint32 Style() const { return style_; }
    void setStyle(qint32 value);
    QString URL() const { return url_; }
    void setURL(const QString& value);

    // Run state.
    bool isHot() const { return hot_; }
    bool hasFocus() const { return focus_; }
    bool isDesignMode() const { return designMode_; }
    bool isShown() const { return shown_; }
    bool showsFocusRect() const { return focus_ && drawFocus_; }
    bool hitTestTimerActive() const { return ticker_->isActive(); }
    const Appearance& appearance() const { return appearance_; }
    const ElementLayout& layout() const { return layout_; }
    QCursor cursor() const { return cursor_; }
    QRect GetHitRect() const;

    // Seams: the cursor the timer looks at, the timer, and what opens an address.
    void setCursorProbe(std::shared_ptr<CursorProbe> probe);
    void setTickSource(std::unique_ptr<TickSource> ticker);
    void setUrlOpener(std::shared_ptr<UrlOpener> opener);
    std::shared_ptr<UrlOpener> urlOpener() const { return opener_; }

    void ApplyAppearance();
    void SizeAndCenter();
    void ApplyMouseIcon();

signals:
    // Raised before the URL opens; a handler that sets Cancel keeps it from opening.
    void Click(bool& Cancel);
    void MouseEnter();
    void MouseLeave();
    // The report to the container that a property changed, by the property's name.
    void propertyChanged(const QString& name);

private:
    void ReadUserMode();
    void updateHitTestTimer();
    // Holds the font and listens to its changes; notify sends the change notice at once.
    void holdFont(FontRef& slot, const FontRef& font, bool notify);
    void fontChanged(const QString& noticeName, const QString& attribute);
    template <typename T>
    bool assign(T& member, const T& value, const char* name);

    ServerObjectCount lifetime_;
    HyperLinkSurface& surface_;
    std::shared_ptr<CursorProbe> probe_;
    std::unique_ptr<TickSource> ticker_;
    std::shared_ptr<UrlOpener> opener_;

    bool autoSize_ = true;
    OleColor backColor_ = kDefaultBackColor;
    OleColor foreColor_ = kDefaultForeColor;
    OleColor backColorHot_ = kDefaultBackColorHot;
    OleColor foreColorHot_ = kDefaultForeColorHot;
    QString caption_;
    QString captionHot_;
    bool drawFocus_ = true;
    FontRef font_;
    FontRef fontHot_;
    QMetaObject::Connection fontConnection_;
    QMetaObject::Connection fontHotConnection_;
    qint32 hotTracking_ = kDefaultHotTracking;
    QImage mouseIcon_;
    QImage picture_;
    QImage pictureHot_;
    qint32 style_ = kDefaultStyle;
    QString url_;

    bool hot_ = false;
    bool focus_ = false;
    bool designMode_ = false;
    bool shown_ = false;
    bool resizing_ = false;

    Appearance appearance_;
    ElementLayout layout_;
    QCursor cursor_;
};

} // namespace tarn::hyperlink
