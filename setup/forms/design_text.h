// Texts in design files are in the Windows ANSI code page. Every byte-to-text and
// text-to-byte step of the reader and the writer goes through these two functions.
#pragma once

#include <QByteArray>
#include <QString>

namespace tarn::setup::forms {

// Windows-1252 bytes to text (bytes the code page leaves undefined keep their code).
QString DecodeDesignText(const QByteArray& bytes);
// Text to Windows-1252 bytes; nullopt-like false when a character has no byte there.
bool EncodeDesignText(const QString& text, QByteArray* bytes);

} // namespace tarn::setup::forms
