// Keeps the user's keys and clicks away from one window while it is held: its menus,
// buttons and boxes get none of them, whichever widget has the focus, while other
// windows (the questions and boxes of the running operation) take them as usual.
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace tarn::mainwin {

class UserInputHold : public QObject {
    Q_OBJECT
public:
    explicit UserInputHold(QWidget& window);
    ~UserInputHold() override;

    void SetHeld(bool held);
    bool IsHeld() const { return held_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> window_;
    bool held_ = false;
};

} // namespace tarn::mainwin
