#pragma once
// The keyed line scrambler of upgrade files. It is its own inverse for lines of
// 7-bit printable characters, so one routine reads and writes them.
#include <QByteArray>

namespace tarn::loader {

// Works on the bytes of one line without its line end. A line or key shorter
// than two bytes comes back unchanged. `step` advances the running value per
// byte; only its low seven bits count.
QByteArray ScrambleLine(const QByteArray& line, const QByteArray& key, int step);

} // namespace tarn::loader
