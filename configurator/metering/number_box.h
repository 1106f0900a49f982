// A numeric box of the Metering and Analysis screens: it hands its focus, keys and
// double clicks to the screen's controller and lets a key through only when the
// controller admits it.
#pragma once

#include "configurator/screens/select_on_click_box.h"

#include <map>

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
    // Null: the box's events go nowhere (the form is going away).
    void SetEvents(BoxEvents* events) { events_ = events; }

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    int index_;
    BoxEvents* events_ = nullptr;
};

// A form's numeric boxes by their index, and what its view does to one of them. A box
// the form does not have is left alone (its text reads empty).
class NumberBoxes {
public:
    NumberBoxes() = default;
    // Focus leaving the boxes while the form goes away is no edit.
    ~NumberBoxes();
    NumberBoxes(const NumberBoxes&) = delete;
    NumberBoxes& operator=(const NumberBoxes&) = delete;

    void Add(NumberBox* box) { boxes_[box->index()] = box; }
    NumberBox* Box(int index) const;

    QString Text(int box) const;
    void SetText(int box, const QString& text);
    void SelectAll(int box);
    void SetTypingLimit(int box, int maxLength);
    void Focus(int box);
    void SetEnabled(int box, bool enabled);
    bool IsEnabled(int box) const;

private:
    std::map<int, NumberBox*> boxes_;
};

} // namespace tarn::metering
