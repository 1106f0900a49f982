// The values the installer's searches read from the registry and from INI files, in the
// forms a property receives them.
#pragma once

#include "platform/registry/registry.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarn::installer {

// A registry value as the installer hands a raw value to a property: "#" and the
// number for numbers, "#%" before an expandable text, "#x" and hex digits for bytes, a
// text starting with "#" with one more "#".
QString RawRegistryText(const registry::Value& v);

// The registry root a locator's Root column names (0 classes, 1 current user, 2 local
// machine, 3 users); nullopt for another number.
std::optional<registry::Root> LocatorRoot(int root);

// The value of a key in a section of an INI file's bytes (Windows-1252, names compared
// as Windows compares them); nullopt when the file has no such key.
std::optional<QString> IniEntryValue(const QByteArray& bytes, const QString& section, const QString& key);

} // namespace tarn::installer
