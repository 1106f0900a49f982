// The settings of the model as fixed-width print-out lines: four sections with a banner
// each, every value in column 58 after its caption.
#pragma once

#include "configurator/link/link_state.h"

#include <QString>
#include <QStringList>

namespace tarn::screens::printout {

inline constexpr int SettingValueColumn = 58;

// caption, ":", blanks up to column 57, the value and its unit.
QString SettingLine(const QString& caption, const QString& value, const QString& unit);

// The four sections, each an empty line, its banner and its setting lines. Lines that
// only a connected unit other than the A model has are left out otherwise.
QStringList SettingSectionLines(const tarn::link::LinkState& state);

// The sections and the print-out's closing line after an empty line.
QStringList PrintCurrentSettings(const tarn::link::LinkState& state);

inline const QString PrintOutClosingLine =
    QStringLiteral("================== All settings were printed ===================");

} // namespace tarn::screens::printout
