// Texts in the Windows ANSI code page: install scripts, language, INI and text files
// are stored in it; inside the engine they are Unicode. Case mapping is one character
// to one character, so positions found in a mapped copy hold in the original.
#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <optional>

namespace tarn::setup {

QString DecodeAnsiText(const QByteArray& bytes);
// nullopt when the text holds a character the code page cannot store.
std::optional<QByteArray> EncodeAnsiText(const QString& text);

QChar AnsiUpper(QChar c);
QChar AnsiLower(QChar c);
QString AnsiUpperText(const QString& text);
QString AnsiLowerText(const QString& text);

} // namespace tarn::setup
