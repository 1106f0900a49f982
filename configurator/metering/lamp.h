// A round status lamp of the Metering and Analysis screens, filled with a lamp colour.
#pragma once

#include "configurator/metering/status_lamps.h"

#include <QColor>
#include <QWidget>

namespace tarn::metering {

// The fill colour of a lamp colour; grey is the palette's grey-text colour.
QColor LampFill(LampColour colour);

class Lamp : public QWidget {
    Q_OBJECT
public:
    explicit Lamp(QWidget* parent = nullptr);
    void SetColour(LampColour colour);
    LampColour Colour() const { return colour_; }
    QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    LampColour colour_ = LampColour::Black;
};

} // namespace tarn::metering
