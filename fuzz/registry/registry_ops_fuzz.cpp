// Key paths and value names from install scripts: any text either is refused or lands
// where a second look finds it.
#include "platform/registry/registry.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

using namespace tarn::registry;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Registry registry(QStringLiteral(":memory:"));
    // The input is a key path, a NUL, then a value name; the rest of the input is data.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QList<QByteArray> parts = bytes.split('\0');
    const QString path = QString::fromUtf8(parts.value(0));
    const QString name = QString::fromUtf8(parts.value(1));
    const Value value = Value::fromBinary(parts.value(2));

    const Root root = size % 2 ? Root::CurrentUser : Root::LocalMachine;
    if (registry.setValue(root, path, name, value)) {
        if (!registry.keyExists(root, path) || registry.value(root, path, name) != value)
            std::abort();
        if (!registry.valueNames(root, path).contains(name, Qt::CaseInsensitive))
            std::abort();
    } else if (registry.lastError().isEmpty()) {
        std::abort();
    }
    if (!path.isEmpty() && path != QStringLiteral("\\") && size % 3 == 0) {
        const bool existed = registry.keyExists(root, path);
        if (registry.deleteTree(root, path) != existed || registry.keyExists(root, path))
            std::abort();
    }
    return 0;
}
