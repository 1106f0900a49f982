// Reading initialization files (INI): "[section]" lines and "key=value" lines in
// Windows-1252; the installer writes them.
// Sections and keys compare without regard to case.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarn::setup {

// The longest value a read gives back.
inline constexpr qsizetype kMaxIniValueLength = 259;

// The value of the key in the section, blanks around it and one pair of enclosing
// quotes removed, at most kMaxIniValueLength characters; empty for a missing file,
// section or key, and for anything that is not a regular file within the size limit.
QString ReadIniValue(const QString& nativeFile, const QString& section, const QString& key);

// The same rules over the file's bytes.
QString FindIniValue(const QByteArray& bytes, const QString& section, const QString& key);

} // namespace tarn::setup
