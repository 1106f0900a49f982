#pragma once
// CELTAHyperLinkWL: the windowless hyperlink label. It has no window: its host draws it with
// paint() into the rectangle the host's site gives, and forwards mouse, focus and visibility.
#include "Controls/HyperLink/hyperlink_core.h"
#include "Controls/HyperLink/hyperlink_surface.h"
#include "Controls/HyperLink/windowless_site.h"

#include <QObject>

class QPainter;

namespace tarn::hyperlink {

class HyperLinkWindowless : public QObject, private HyperLinkSurface {
    Q_OBJECT
    // The object that carries the properties and raises the events, for hosts that only know QObject.
    Q_PROPERTY(QObject* Object READ object)

public:
    explicit HyperLinkWindowless(WindowlessSite* site = nullptr, QObject* parent = nullptr);
    ~HyperLinkWindowless() override;

    HyperLinkCore& core() { return *core_; }
    const HyperLinkCore& core() const { return *core_; }
    QObject* object() const { return core_; }
    void SetSite(WindowlessSite* site);
    WindowlessSite* site() const { return site_; }
    void About() { core_->About(); }

    // Host calls. Points are in the container window's client coordinates.
    void paint(QPainter& painter, const QPalette& palette) const;
    int hitTest(const QPoint& point) const { return core_->hitTest(point); }
    void mousePress(const QPoint& point, Qt::MouseButton button);
    void mouseRelease(const QPoint& point, Qt::MouseButton button);
    void focusIn() { core_->onGotFocus(); }
    void focusOut() { core_->onLostFocus(); }
    void show() { core_->onShow(); }
    void hide() { core_->onHide(); }
    QCursor cursor() const { return core_->cursor(); }

private:
    QSize surfaceSize() const override;
    void resizeSurface(const QSize& size) override;
    void repaintSurface() override;
    QWidget* hitTestWindow() const override;
    QRect hitRect() const override;
    std::optional<bool> ambientUserMode() const override;
    QFont ambientFont() const override;
    void applyCursor(const QCursor& cursor) override;
    QWidget* ownerWindow() const override;
    double dotsPerInchX() const override;
    double dotsPerInchY() const override;

    WindowlessSite* site_ = nullptr;
    QSize unsitedSize_ = HyperLinkCore::kDesignSize;
    HyperLinkCore* core_ = nullptr;
    bool pressed_ = false;
};

} // namespace tarn::hyperlink
