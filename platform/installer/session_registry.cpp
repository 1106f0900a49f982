// The registry rows of a run.
#include "platform/installer/install_session_state.h"


#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::installer {

using registry::Root;
using registry::Value;

std::optional<Root> InstallSession::rootOf(int root) const
{
    switch (root) {
    case -1:
    case 4: // wixl writes HKMU so
        return props_.value(QStringLiteral("ALLUSERS")).isEmpty() ? Root::CurrentUser : Root::LocalMachine;
    case 0:
        return Root::ClassesRoot;
    case 1:
        return Root::CurrentUser;
    case 2:
        return Root::LocalMachine;
    case 3:
        return Root::Users;
    default:
        return std::nullopt;
    }
}

Value InstallSession::registryValue(const QString& raw) const
{
    if (raw.startsWith(QLatin1String("##")))
        return Value::fromString(format(raw.mid(1)));
    if (raw.startsWith(QLatin1String("#x")) || raw.startsWith(QLatin1String("#X")))
        return Value::fromBinary(QByteArray::fromHex(format(raw.mid(2)).toLatin1()));
    if (raw.startsWith(QLatin1String("#%")))
        return Value::fromExpandString(format(raw.mid(2)));
    if (raw.startsWith(QLatin1Char('#')))
        return Value::fromDWord(quint32(format(raw.mid(1)).toLongLong()));
    const QString text = format(raw);
    if (text.contains(QChar(0))) {
        QStringList parts = text.split(QChar(0));
        parts.removeAll(QString());
        return Value::fromMultiString(parts);
    }
    return Value::fromString(text);
}

bool InstallSession::writeRegistry()
{
    for (const RegistryRow& r : model_.registry) {
        if (!components_.contains(r.component))
            continue;
        if (!tick(1))
            return false;
        const std::optional<Root> root = rootOf(r.root);
        if (!root)
            continue;
        // A key written with a closing backslash (as wixl writes every key that holds
        // values) names the same key.
        QString key = format(r.path);
        while (key.endsWith(QLatin1Char('\\')))
            key.chop(1);
        // "+", "-" and "*" without a value only say what to do with the key itself.
        if (!r.hasValue && r.hasName
            && (r.name == QLatin1String("+") || r.name == QLatin1String("-") || r.name == QLatin1String("*"))) {
            if (!journal_.createKey(*root, key))
                return false;
            continue;
        }
        const QString name = r.hasName ? format(r.name) : QString();
        if (!tell(message::ActionData, QStringLiteral("Key: %1, Name: %2").arg(key, name)))
            return false;
        // A reinstall writes a value that is there again only when the mode asks for its hive.
        const bool userHive = *root == Root::CurrentUser || *root == Root::Users;
        const bool keeps = before_ && before_->components.contains(r.component)
                           && !(userHive ? mode_.userRegistry : mode_.machineRegistry) && reg_.value(*root, key, name);
        if (!keeps && !journal_.setValue(*root, key, name, registryValue(r.value)))
            return false;
        // The record drops repeats once, before it is kept.
        values_.append(QStringList{r.component, registry::rootName(*root), key, name}.join(QLatin1Char('\t')));
    }
    return true;
}

} // namespace tarn::installer
