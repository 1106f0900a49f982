// A metering value as the screens show it: right-aligned dark text on a light, sunken
// field, readable in sunlight on a laptop, and still readable while metering is off.
#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace tarn::metering {

QLabel* MakeValueLabel(const QString& objectName, QWidget* parent);

} // namespace tarn::metering
