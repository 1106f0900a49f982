// The machine's registry as a thread keeps it open: it sees the writes made through
// other connections, and what it writes reaches the file that stands at the registry's
// name, also after that file was removed and made anew or the machine root changed.
#include "platform/registry/machine_registry.h"
#include "platform/registry/registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using namespace tarn::registry;

namespace {

const QString kKey = QStringLiteral("Software\\Kept");

class MachineRegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(QDir().mkpath(root()));
        qputenv("TARN_ROOT", QFile::encodeName(root()));
    }

    void TearDown() override
    {
        if (hadRoot)
            qputenv("TARN_ROOT", savedRoot);
        else
            qunsetenv("TARN_ROOT");
    }

    QString root() const { return work.filePath(QStringLiteral("root")); }

    // The text value `name` as a connection of its own reads it from `machineRoot`.
    static std::optional<QString> readThere(const QString& machineRoot, const QString& name)
    {
        const std::optional<Value> value = Registry(machineRoot + QStringLiteral("/registry.db")).value(Root::CurrentUser, kKey, name);
        return value ? std::optional<QString>(value->text) : std::nullopt;
    }

    static bool write(const QString& name, const QString& text)
    {
        return MachineRegistry().setValue(Root::CurrentUser, kKey, name, Value::fromString(text));
    }

    QTemporaryDir work;
    const bool hadRoot = qEnvironmentVariableIsSet("TARN_ROOT");
    const QByteArray savedRoot = qgetenv("TARN_ROOT");
};

TEST_F(MachineRegistryTest, SharesWritesBothWaysWithOtherConnections)
{
    ASSERT_TRUE(write(QStringLiteral("Here"), QStringLiteral("1")));
    EXPECT_EQ(readThere(root(), QStringLiteral("Here")), QStringLiteral("1"));

    Registry other(root() + QStringLiteral("/registry.db"));
    ASSERT_TRUE(other.setValue(Root::CurrentUser, kKey, QStringLiteral("There"), Value::fromString("2")));
    const std::optional<Value> seen = MachineRegistry().value(Root::CurrentUser, kKey, QStringLiteral("There"));
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->text, QStringLiteral("2"));
}

TEST_F(MachineRegistryTest, WritesIntoTheFileAtItsNameAfterTheRootWasMadeAnewOrChanged)
{
    ASSERT_TRUE(write(QStringLiteral("Before"), QStringLiteral("old")));

    // Removed and made anew at the same path, while the kept connection still holds the
    // old file open.
    ASSERT_TRUE(QDir(root()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(root()));
    ASSERT_TRUE(write(QStringLiteral("After"), QStringLiteral("new")));
    EXPECT_EQ(readThere(root(), QStringLiteral("After")), QStringLiteral("new"));
    EXPECT_EQ(readThere(root(), QStringLiteral("Before")), std::nullopt);

    // Only the registry file replaced, in the same folder.
    ASSERT_TRUE(QFile::remove(root() + QStringLiteral("/registry.db")));
    ASSERT_TRUE(write(QStringLiteral("Replaced"), QStringLiteral("again")));
    EXPECT_EQ(readThere(root(), QStringLiteral("Replaced")), QStringLiteral("again"));

    const QString second = work.filePath(QStringLiteral("second"));
    ASSERT_TRUE(QDir().mkpath(second));
    qputenv("TARN_ROOT", QFile::encodeName(second));
    ASSERT_TRUE(write(QStringLiteral("Elsewhere"), QStringLiteral("second")));
    EXPECT_EQ(readThere(second, QStringLiteral("Elsewhere")), QStringLiteral("second"));
    EXPECT_EQ(readThere(root(), QStringLiteral("Elsewhere")), std::nullopt);
}

// A start opens the registry on a thread of its own and hands it to the main thread,
// which goes on with that connection (writes it gathered are still to commit there); one
// opened for a root no longer in use is not taken up, and what it gathered is dropped.
TEST_F(MachineRegistryTest, AConnectionHandedToAnotherThreadIsKeptThereWhileItsRootStays)
{
    const auto gatheredOnAThreadOfItsOwn = [](const QString& name) {
        KeptMachineRegistry taken;
        std::thread([&] {
            Registry& registry = MachineRegistry();
            if (registry.beginWrites() && write(name, QStringLiteral("gathered")))
                taken = TakeMachineRegistry();
        }).join();
        return taken;
    };
    const auto committedAfterHandOver = [](KeptMachineRegistry taken) {
        bool committed = false;
        std::thread([&] {
            AdoptMachineRegistry(std::move(taken));
            committed = MachineRegistry().commitWrites();
        }).join();
        return committed;
    };

    KeptMachineRegistry taken = gatheredOnAThreadOfItsOwn(QStringLiteral("Handed"));
    ASSERT_TRUE(taken.registry);
    EXPECT_TRUE(committedAfterHandOver(std::move(taken)));
    EXPECT_EQ(readThere(root(), QStringLiteral("Handed")), QStringLiteral("gathered"));

    taken = gatheredOnAThreadOfItsOwn(QStringLiteral("Dropped"));
    ASSERT_TRUE(taken.registry);
    const QString second = work.filePath(QStringLiteral("second"));
    ASSERT_TRUE(QDir().mkpath(second));
    qputenv("TARN_ROOT", QFile::encodeName(second));
    EXPECT_FALSE(committedAfterHandOver(std::move(taken)));
    EXPECT_EQ(readThere(root(), QStringLiteral("Dropped")), std::nullopt);
}

} // namespace
