/*
 * Splits a backslash-separated key path into names, and gives the case-folded form that lookups
 * compare.
 */
#include "platform/registry/key_path.h"

namespace tarn::registry {

std::optional<QStringList> splitKeyPath(const QString& path)
{
    const QString rest = path.startsWith(u'\\') ? path.mid(1) : path;
    if (rest.isEmpty())
        return QStringList();
    // A doubled or trailing backslash yields an empty name, which refuses the whole path.
    const QStringList names = rest.split(u'\\');
    for (const QString& name : names) {
        if (name.isEmpty())
            return std::nullopt;
    }
    return names;
}

QString foldedName(const QString& name)
{
    return name.toCaseFolded();
}

} // namespace tarn::registry
