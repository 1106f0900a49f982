#pragma once

#include <QByteArray>
#include <QStringList>

namespace tarn::setup {

enum class TextEncoding { Ansi, Utf8 };

// Splits file contents into lines at LF, dropping a CR before it; a last line without
// a line end still counts, an empty tail does not.
QStringList SplitTextLines(const QByteArray& bytes, TextEncoding encoding);

} // namespace tarn::setup
