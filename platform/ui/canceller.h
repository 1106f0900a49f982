// Ends every wait that watches it: closing a connection cancels the waits of that
// connection's exchanges, wherever they are nested.
#pragma once

#include <QObject>

namespace tarn::ui {

class Canceller : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Cancels and wakes the waits; the state stays until reset().
    void cancel();
    bool isCancelled() const { return cancelled_; }
    void reset() { cancelled_ = false; }

signals:
    void cancelled();

private:
    bool cancelled_ = false;
};

} // namespace tarn::ui
