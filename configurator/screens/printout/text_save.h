// The print-out saved as a text file: a header block (file name, program version, date
// and time, the user's title, serial number and comments), the setting lines of the
// print-out, and a closing line, every line ended by CR LF.
#pragma once

#include "configurator/link/link_state.h"
#include "configurator/screens/printout/print_out_state.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <array>

namespace tarn::screens::printout {

// label, ":", blanks up to column 29, the value.
QString HeaderLine(const QString& label, const QString& value);

// "=" runs framing " All settings were printed " for a line `lineWidth` wide.
QString TextSaveClosingLine(int lineWidth);

QStringList TextSaveLines(const tarn::link::LinkState& state, const PrintOutState& printState,
                          const QString& rememberedFileName, const std::array<QString, 4>& buildInfo,
                          const QDateTime& now, int lineWidth, const QLocale& locale = QLocale());

// Writes the lines whole or not at all. False with `error` set when it failed.
bool WriteTextSave(const QString& path, const QStringList& lines, QString* error = nullptr);

} // namespace tarn::screens::printout
