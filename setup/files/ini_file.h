// Initialization files (INI): "[section]" lines and "key=value" lines in Windows-1252.
// Sections and keys compare without regard to case.
#pragma once

#include <QString>

namespace tarn::setup {

// An INI file larger than this is refused.
inline constexpr qint64 kMaxIniFileBytes = 1024 * 1024;
// The longest value a read gives back.
inline constexpr qsizetype kMaxIniValueLength = 259;

// The value of the key in the section, blanks around it and one pair of enclosing
// quotes removed, at most kMaxIniValueLength characters; empty for a missing file,
// section or key, and for anything that is not a regular file within the size limit.
QString ReadIniValue(const QString& nativeFile, const QString& section, const QString& key);

// Sets the key in the section (adding either when missing), keeping every other line
// and the file's line ends (CR LF for a new file). Written whole or not at all; a file
// that exists but cannot be read is not written. False on any failure.
bool WriteIniValue(const QString& nativeFile, const QString& section, const QString& key, const QString& value);

} // namespace tarn::setup
