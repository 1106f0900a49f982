// The string-list text forms that scripts, plug-ins and the instance data share:
// comma text (items separated by "," or blanks, quoted with '"' when they hold a blank,
// a control character, a quote or the delimiter) and delimited text with another
// delimiter.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

namespace tarn::setup {

QString ToDelimitedText(const QStringList& items, QChar delimiter);
QStringList FromDelimitedText(const QString& text, QChar delimiter);

inline QString ToCommaText(const QStringList& items) { return ToDelimitedText(items, u','); }
inline QStringList FromCommaText(const QString& text) { return FromDelimitedText(text, u','); }

} // namespace tarn::setup
