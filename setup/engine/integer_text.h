// How the setup engine reads a text as a 32-bit signed integer: leading blanks, an
// optional sign, then decimal digits, or hexadecimal digits after "$", "x", "X", "0x"
// or "0X", and nothing else.
#pragma once

#include <QString>

#include <optional>

namespace tarn::setup {

std::optional<qint32> ReadScriptInteger(const QString& text);

// ReadScriptInteger, or the fallback when the text is no integer.
qint32 ScriptIntegerOr(const QString& text, qint32 fallback);

} // namespace tarn::setup

namespace tarn::setup {

// ReadScriptInteger for the commands that treat a non-integer as a script error:
// raises "'text' is not a valid integer value".
qint32 RequireScriptInteger(const QString& text);

} // namespace tarn::setup
