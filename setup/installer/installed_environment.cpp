#include "setup/installer/installed_environment.h"

#include "platform/installer/environment_rows.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"

#include <QRegularExpression>
#include <QStringList>

namespace tarn::setup {

namespace {

QMap<QString, QString> valuesOf(tarn::registry::Registry& reg, tarn::registry::Root root, const QString& key)
{
    QMap<QString, QString> out;
    for (const QString& name : reg.valueNames(root, key))
        if (const auto v = reg.value(root, key, name))
            out.insert(name, v->text);
    return out;
}

QString expanded(const QString& value)
{
    static const QRegularExpression reference(QStringLiteral("%([^%=]+)%"));
    QString out = value;
    QRegularExpressionMatchIterator it = reference.globalMatch(value);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QByteArray name = m.captured(1).toLocal8Bit();
        if (qEnvironmentVariableIsSet(name.constData()))
            out.replace(m.captured(0), qEnvironmentVariable(name.constData()));
    }
    return out;
}

void passPathChange(const QString& before, const QString& after)
{
    const QStringList old = before.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    const QStringList now = after.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QStringList path = qEnvironmentVariable("PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& part : old)
        if (!now.contains(part, Qt::CaseInsensitive))
            path.removeAll(tarn::paths::toNative(part));
    // Folders added before the first folder kept go in front; the rest, and all of a
    // Path that keeps none (a first "[~];X" makes the Path "X"), after the folders PATH
    // holds, as Windows puts a user's Path after the machine's.
    const qsizetype firstKept = [&] {
        for (qsizetype i = 0; i < now.size(); ++i)
            if (old.contains(now[i], Qt::CaseInsensitive))
                return i;
        return qsizetype(0);
    }();
    QStringList front;
    for (qsizetype i = 0; i < now.size(); ++i) {
        if (old.contains(now[i], Qt::CaseInsensitive))
            continue;
        const QString native = tarn::paths::toNative(expanded(now[i]));
        if (native.isEmpty() || native.contains(QLatin1Char(':')) || path.contains(native))
            continue; // no folder of this machine, or one PATH cannot hold
        if (i < firstKept)
            front.append(native);
        else
            path.append(native);
    }
    qputenv("PATH", (front + path).join(QLatin1Char(':')).toLocal8Bit());
}

void passChanges(const QMap<QString, QString>& before, const QMap<QString, QString>& after)
{
    QStringList names = before.keys() + after.keys();
    names.removeDuplicates();
    for (const QString& name : names) {
        if (before.value(name) == after.value(name) && before.contains(name) == after.contains(name))
            continue;
        if (name.isEmpty() || name.contains(QLatin1Char('=')) || name.contains(QChar(0)))
            continue; // no name a process environment can hold
        if (name.compare(QLatin1String("Path"), Qt::CaseInsensitive) == 0) {
            passPathChange(before.value(name), after.value(name));
            continue;
        }
        const QByteArray native = name.toLocal8Bit();
        if (after.contains(name))
            qputenv(native.constData(), expanded(after.value(name)).toLocal8Bit());
        else
            qunsetenv(native.constData());
    }
}

} // namespace

RegistryEnvironment ReadRegistryEnvironment()
{
    tarn::registry::Registry reg;
    return {valuesOf(reg, tarn::registry::Root::LocalMachine, tarn::installer::machineEnvironmentKey()),
            valuesOf(reg, tarn::registry::Root::CurrentUser, tarn::installer::userEnvironmentKey())};
}

void PassEnvironmentChanges(const RegistryEnvironment& before, const RegistryEnvironment& after)
{
    // The user's variables after the machine's, as Windows builds a new environment.
    passChanges(before.machine, after.machine);
    passChanges(before.user, after.user);
}

} // namespace tarn::setup
