#pragma once
// A temporary machine root for one test, and a flat listing of everything under a registry
// root so a test can see that a change left nothing else behind.
#include "platform/registry/registry.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>

namespace tarn::hyperlink::testing {

inline void listKey(const registry::Registry& reg, registry::Root root, const QString& path, QStringList& out)
{
    out << QStringLiteral("[%1]").arg(path);
    for (const QString& name : reg.valueNames(root, path)) {
        const std::optional<registry::Value> v = reg.value(root, path, name);
        out << QStringLiteral("  %1 = %2:%3").arg(name).arg(int(v->type)).arg(QString::fromLatin1(v->rawBytes().toHex()));
    }
    for (const QString& sub : reg.subKeys(root, path))
        listKey(reg, root, path.isEmpty() ? sub : path + u'\\' + sub, out);
}

inline QStringList snapshot(const registry::Registry& reg, registry::Root root)
{
    QStringList out;
    listKey(reg, root, QString(), out);
    return out;
}

// Points TARN_ROOT at a fresh folder for the test's life and puts the old value back.
class TemporaryMachineRoot {
public:
    TemporaryMachineRoot()
    {
        if (qEnvironmentVariableIsSet("TARN_ROOT"))
            saved_ = qgetenv("TARN_ROOT");
        qputenv("TARN_ROOT", dir_.path().toLocal8Bit());
    }
    ~TemporaryMachineRoot()
    {
        if (saved_)
            qputenv("TARN_ROOT", *saved_);
        else
            qunsetenv("TARN_ROOT");
    }
    QString path() const { return dir_.path(); }
    QString registryFile() const { return dir_.path() + QStringLiteral("/registry.db"); }

private:
    QTemporaryDir dir_;
    std::optional<QByteArray> saved_;
};

} // namespace tarn::hyperlink::testing
