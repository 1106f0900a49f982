#pragma once
// CELTAHyperLink: the windowed hyperlink label, a widget with a native window of its own.
// Its properties, events and look live in core(); the widget draws it and feeds it the window's
// events. It starts with its properties initialised from its parent's ambient font; a container
// that restores saved properties calls core().ReadProperties(). A container marks design mode by
// giving the parent widget the property "UserMode" = false.
#include "Controls/HyperLink/hyperlink_core.h"
#include "Controls/HyperLink/hyperlink_surface.h"

#include <QWidget>

namespace tarn::hyperlink {

class HyperLinkControl : public QWidget, private HyperLinkSurface {
    Q_OBJECT
    Q_PROPERTY(quintptr hWnd READ hWnd)
    // The object that carries the properties and raises the events, for hosts that only know QObject.
    Q_PROPERTY(QObject* Object READ object)

public:
    explicit HyperLinkControl(QWidget* parent = nullptr);
    ~HyperLinkControl() override;

    HyperLinkCore& core() { return *core_; }
    const HyperLinkCore& core() const { return *core_; }
    QObject* object() const { return core_; }
    // The native window's id.
    quintptr hWnd() const;
    void About() { core_->About(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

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

    HyperLinkCore* core_ = nullptr;
    bool pressed_ = false;
};

} // namespace tarn::hyperlink
