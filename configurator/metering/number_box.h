// A numeric box of the Metering and Analysis screens: it hands its focus, keys and
// double clicks to the screen's controller and lets a key through only when the
// controller admits it.
#pragma once

#include "configurator/screens/select_on_click_box.h"

namespace tarn::metering {

class BoxEvents {
public:
    virtual ~BoxEvents() = default;
    virtual void BoxFocusIn(int box) = 0;
    virtual void BoxFocusOut(int box) = 0;
    // Enter comes as key code 13; the code is 0 afterwards when the key was cancelled.
    virtual void BoxKeyPress(int box, int& keyCode) = 0;
    virtual void BoxDoubleClick(int box) = 0;
};

class NumberBox : public tarn::screens::SelectOnClickBox {
    Q_OBJECT
public:
    NumberBox(int index, QWidget* parent);
    int index() const { return index_; }
    void SetEvents(BoxEvents* events) { events_ = events; }
    void Detach() override { events_ = nullptr; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int index_;
    BoxEvents* events_ = nullptr;
};

} // namespace tarn::metering
