// The window shown when calibration values read from the regulator are out of range:
// the unit cannot be upgraded safely and has to go back to the factory.
#pragma once

#include <QDialog>
#include <QStringList>

namespace tarn::link {

class SettingsErrorWindow : public QDialog {
    Q_OBJECT
public:
    explicit SettingsErrorWindow(QWidget* parent = nullptr);

    static QString Caption();
    // The explanation and the contact lines, in order.
    static QStringList TextLines();
};

} // namespace tarn::link
