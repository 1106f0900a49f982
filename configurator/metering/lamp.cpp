/*
 * Draws a fixed-size round lamp filled with its LampColour, repainting only when the colour
 * changes.
 */
#include "configurator/metering/lamp.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

namespace tarn::metering {

QColor LampFill(LampColour colour)
{
    switch (colour) {
    case LampColour::Red: return QColor(255, 0, 0);
    case LampColour::Green: return QColor(0, 255, 0);
    case LampColour::Yellow: return QColor(255, 255, 0);
    // Grey follows the application palette, so it changes with the style; Black falls through to
    // the black below.
    case LampColour::Grey: return QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    case LampColour::Black: break;
    }
    return QColor(0, 0, 0);
}

Lamp::Lamp(QWidget* parent) : QWidget(parent)
{
    // Fixed at the 18 by 18 hint.
    setFixedSize(sizeHint());
}

void Lamp::SetColour(LampColour colour)
{
    if (colour_ == colour)
        return;
    colour_ = colour;
    update();
}

void Lamp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(palette().color(QPalette::Mid), 1.5));
    painter.setBrush(LampFill(colour_));
    // The 2-pixel inset keeps the 1.5-pixel outline inside the widget's edges.
    painter.drawEllipse(rect().adjusted(2, 2, -2, -2));
}

} // namespace tarn::metering
