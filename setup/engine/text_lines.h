#pragma once

#include <QByteArray>
#include <QStringList>

namespace tarn::setup {

// Ansi: the Windows-1252 code page of scripts, language files and the files they name.
enum class TextEncoding { Ansi, Utf8 };

// Splits file contents into lines at LF, dropping a CR before it; a last line without
// a line end still counts, an empty tail does not.
QStringList SplitTextLines(const QByteArray& bytes, TextEncoding encoding);

} // namespace tarn::setup
