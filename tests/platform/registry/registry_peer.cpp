// The second process of the registry tests: it opens the same database and writes or
// checks values while the test process works on it too.
#include "platform/registry/registry.h"
#include "tests/platform/registry/registry_samples.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

using namespace tarn::registry;

namespace {

int writeSamples(Registry& registry, const QString& key)
{
    for (const RegistrySample& s : registrySamples()) {
        if (!registry.setValue(Root::LocalMachine, key, s.name, s.value)) {
            QTextStream(stderr) << "write " << s.name << ": " << registry.lastError() << '\n';
            return 1;
        }
    }
    return 0;
}

int checkSamples(Registry& registry, const QString& key)
{
    int failures = 0;
    for (const RegistrySample& s : registrySamples()) {
        const std::optional<Value> read = registry.value(Root::CurrentUser, key, s.name);
        if (!read || !(*read == s.value)) {
            QTextStream(stderr) << "mismatch: " << s.name << ' ' << registry.lastError() << '\n';
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

// Many small writes, one transaction each, announced with "ready" once the database is
// open so that the test can work on it at the same time.
int count(Registry& registry, int total)
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    for (int i = 1; i <= total; ++i) {
        if (!registry.setValue(Root::CurrentUser, "Software\\Shared", "Count", Value::fromDWord(quint32(i)))
            || !registry.createKey(Root::CurrentUser, QStringLiteral("Software\\Peer\\Key%1").arg(i))) {
            QTextStream(stderr) << "write " << i << ": " << registry.lastError() << '\n';
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        QTextStream(stderr) << "usage: registry_peer write-samples|write-samples-and-die|check-samples|count|open DB "
                               "[KEY|N]\n";
        return 2;
    }
    const QString command = args[1];
    Registry registry(args[2]);
    if (!registry.isOpen()) {
        QTextStream(stderr) << registry.lastError() << '\n';
        return 3;
    }
    const QString argument = args.value(3);
    if (command == "write-samples")
        return writeSamples(registry, argument);
    // Ends without closing the database, as a process that dies after its commits does.
    if (command == "write-samples-and-die")
        std::_Exit(writeSamples(registry, argument));
    if (command == "check-samples")
        return checkSamples(registry, argument);
    if (command == "count")
        return count(registry, argument.toInt());
    if (command == "open") // opening was all
        return 0;
    return 2;
}
