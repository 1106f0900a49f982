// The line forms of initialization (INI) files, for the setup's reads and the
// installer's edits alike: "[section]" lines, "key=value" lines (";" starts a comment),
// names compared without regard to case, and the largest file either will read.
#pragma once

#include <QString>

#include <optional>

namespace tarn::text {

// An INI file larger than this is refused, not read.
inline constexpr qint64 kMaxIniFileBytes = 1024 * 1024;

// The section name of a "[name]" line (blanks around it removed); nullopt otherwise.
std::optional<QString> IniSectionOf(const QString& line);

// The key of a "key=value" line (blanks around it removed); nullopt for a comment or a
// line without "=".
std::optional<QString> IniKeyOf(const QString& line);

// Section and key names match without regard to case (one character to one, as the
// code page maps them) and to blanks around them.
bool SameIniName(const QString& a, const QString& b);

} // namespace tarn::text
