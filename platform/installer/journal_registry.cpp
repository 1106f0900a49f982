// The registry keys and values the roll-back journal makes, writes and deletes, each
// journalled with what stood there before.
#include "platform/installer/install_journal.h"

#include "platform/installer/journal_format.h"
#include "platform/registry/registry.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::installer {

using journal::encodeValue;

// Each key the write will make, from the top down, so that a roll-back removes them
// deepest first.
bool InstallJournal::noteMissingKeys(registry::Root root, const QString& key)
{
    QStringList missing;
    for (QString k = key; !k.isEmpty() && !reg_.keyExists(root, k); k = k.section(QLatin1Char('\\'), 0, -2))
        missing.prepend(k);
    for (const QString& k : missing)
        if (!note({QStringLiteral("key"), registry::rootName(root), k}))
            return false;
    return true;
}

bool InstallJournal::createKey(registry::Root root, const QString& key)
{
    if (!noteMissingKeys(root, key))
        return false;
    if (!reg_.createKey(root, key)) {
        error_ = QStringLiteral("Cannot create the registry key %1: %2").arg(key, reg_.lastError());
        return false;
    }
    return true;
}

bool InstallJournal::setValue(registry::Root root, const QString& key, const QString& name,
                              const registry::Value& value)
{
    if (!noteMissingKeys(root, key))
        return false;
    // The old value is let go once journalled, before the registry writes: a product's
    // record of its files runs to megabytes.
    const QString state = [&] {
        const std::optional<registry::Value> before = reg_.value(root, key, name);
        return before ? encodeValue(*before) : QStringLiteral("none");
    }();
    if (!note({QStringLiteral("value"), registry::rootName(root), key, name, state}))
        return false;
    if (!reg_.setValue(root, key, name, value)) {
        error_ = QStringLiteral("Cannot write the registry value %1\\%2: %3").arg(key, name, reg_.lastError());
        return false;
    }
    return true;
}

bool InstallJournal::deleteValue(registry::Root root, const QString& key, const QString& name)
{
    // Let go once journalled, as above.
    const std::optional<QString> state = [&]() -> std::optional<QString> {
        const std::optional<registry::Value> before = reg_.value(root, key, name);
        return before ? std::optional(encodeValue(*before)) : std::nullopt;
    }();
    if (!state)
        return true;
    if (!note({QStringLiteral("value"), registry::rootName(root), key, name, *state}))
        return false;
    if (!reg_.deleteValue(root, key, name)) {
        error_ = QStringLiteral("Cannot delete the registry value %1\\%2: %3").arg(key, name, reg_.lastError());
        return false;
    }
    return true;
}

} // namespace tarn::installer
