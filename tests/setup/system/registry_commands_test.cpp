// Registry commands in-process over the registry of a fresh machine root.
#include "platform/registry/registry.h"
#include "tests/setup/files/files_run.h"

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;
using tarn::registry::Registry;
using tarn::registry::Root;
using tarn::registry::Value;

namespace {

// The key under LocalMachine that seed fills and the cases read.
const QString kKey = "SOFTWARE\\Tarn\\Q750";

// Writes one value of each type under kKey, plus a CurrentUser value and a ClassesRoot default
// value. Each test makes its CommandRun before calling this.
void seed()
{
    Registry registry;
    registry.setValue(Root::LocalMachine, kKey, "Path", Value::fromString("C:\\Tarn"));
    registry.setValue(Root::LocalMachine, kKey, "Expand", Value::fromExpandString("%WINDIR%\\x"));
    registry.setValue(Root::LocalMachine, kKey, "AllBits", Value::fromDWord(0xFFFFFFFFu));
    registry.setValue(Root::LocalMachine, kKey, "Count", Value::fromDWord(42));
    registry.setValue(Root::LocalMachine, kKey, "Blob", Value::fromBinary("\x01\x02"));
    registry.setValue(Root::LocalMachine, kKey, "Multi", Value::fromMultiString({"a", "b"}));
    registry.setValue(Root::LocalMachine, kKey, "Big", Value::fromQWord(1));
    registry.setValue(Root::CurrentUser, "Software\\Tarn", "User", Value::fromString("mine"));
    registry.setValue(Root::ClassesRoot, ".q750", "", Value::fromString("Tarn.Settings"));
}

} // namespace

// Check Registry gives the text or a marker; Read Registry gives the text or empty. DWORDs read as
// signed decimal, and surrounding backslashes on a key are ignored. Names match regardless of case
// ("count"), roots 1 and 9 both reach CurrentUser, and root 0 with an empty name reads
// ClassesRoot's default value.
TEST(ReadAndCheckRegistry, ValuesAsTextAndMarkersForWhatIsNotText)
{
    struct Case {
        QString root, key, name, checked, read;
    };
    const Case cases[] = {
        {"2", kKey, "Path", "C:\\Tarn", "C:\\Tarn"},
        {"2", "\\" + kKey + "\\", "Path", "C:\\Tarn", "C:\\Tarn"},
        {"2", kKey, "Expand", "%WINDIR%\\x", "%WINDIR%\\x"},
        {"2", kKey, "AllBits", "-1", "-1"},
        {"2", kKey, "count", "42", "42"},
        {"2", kKey, "Blob", "BINARY$VALUE", ""},
        {"2", kKey, "Multi", "UNKNOWN$TYPE", ""},
        {"2", kKey, "Big", "UNKNOWN$TYPE", ""},
        {"2", kKey, "Missing", "NO$VALUE", ""},
        {"2", "SOFTWARE\\Nowhere", "Path", "NO$KEY", ""},
        {"1", "Software\\Tarn", "User", "mine", "mine"},
        {"9", "Software\\Tarn", "User", "mine", "mine"},
        {"0", ".q750", "", "Tarn.Settings", "Tarn.Settings"},
    };
    for (const Case& c : cases) {
        CommandRun r;
        seed();
        ASSERT_EQ(r.run(Cmd("Check Registry", {"C", c.root, c.key, c.name}) + Cmd("Read Registry", {"R", c.root, c.key, c.name})),
                  ScriptOutcome::Finished);
        EXPECT_EQ(r.value("C"), c.checked) << c.key.toStdString() << " " << c.name.toStdString();
        EXPECT_EQ(r.value("R"), c.read) << c.key.toStdString() << " " << c.name.toStdString();
    }
    CommandRun bad;
    // The root must be a number; "HKLM" makes the script fail instead of finishing.
    EXPECT_EQ(bad.run(Cmd("Read Registry", {"R", "HKLM", kKey, "Path"})), ScriptOutcome::ScriptError);
}

TEST(DeleteRegistry, RemovesValuesAndTreesButNeverARoot)
{
    CommandRun r;
    seed();
    Registry registry;
    // A nested key below Sub, so a TRUE delete of Sub has to remove a whole tree.
    registry.setValue(Root::LocalMachine, kKey + "\\Sub\\Deeper", "x", Value::fromDWord(1));
    // A value is deleted, and a value under a missing key is not found, yet the run still
    // finishes. A subtree is removed. Root 0 with an empty key and root 1 with "\\" each name a
    // root and leave it untouched.
    ASSERT_EQ(r.run(Cmd("Delete Registry", {"2", kKey, "Path", "FALSE"}) + Cmd("Delete Registry", {"2", "SOFTWARE\\None", "Path", "FALSE"})
                    + Cmd("Delete Registry", {"2", kKey + "\\Sub", "", "TRUE"}) + Cmd("Delete Registry", {"0", "", "", "TRUE"})
                    + Cmd("Delete Registry", {"1", "\\", "", "TRUE"})),
              ScriptOutcome::Finished);
    EXPECT_FALSE(registry.value(Root::LocalMachine, kKey, "Path"));
    EXPECT_TRUE(registry.value(Root::LocalMachine, kKey, "Count"));
    EXPECT_FALSE(registry.keyExists(Root::LocalMachine, kKey + "\\Sub"));
    EXPECT_TRUE(registry.keyExists(Root::ClassesRoot, ".q750")) << "an empty key names the root, which stays";
    EXPECT_TRUE(registry.keyExists(Root::CurrentUser, "Software\\Tarn"));

    CommandRun notANumber;
    // A root that is not a number fails the script.
    EXPECT_EQ(notANumber.run(Cmd("Delete Registry", {"x", kKey, "Count", "FALSE"})), ScriptOutcome::ScriptError);
}

// These commands only append properties: A<media-id> TRUE, then P<id>_<n> pairs. Write Registry
// queues its arguments from the third on, with doubled backslashes made single. Create File Type
// queues all five with $EXT$ expanded, and Advertised File Type queues only its A entry. The first
// six queue entries are skipped.
TEST(InstallerBackedRegistryCommands, QueueTheirPropertiesAndFileTypes)
{
    CommandRun r;
    const QString script = SetVar("EXT", "q750") + "> Write Registry\n@media-id 11\n| 2\n| x\n| SOFTWARE\\\\Tarn\n| Port\n| COM1\n"
        + "> Create File Type\n@media-id 12\n| .$EXT$\n| C:\\App\\tarn.exe\n| Tarn settings\n| 0\n| open\n"
        + "> Advertised File Type\n@media-id 13\n| .$EXT$\n| x\n| Tarn settings\n";
    ASSERT_EQ(r.run(script), ScriptOutcome::Finished);
    EXPECT_EQ(r.ctx.installerPropertyQueue.mid(6),
              (QStringList{"A11", "TRUE", "P11_1", "SOFTWARE\\Tarn", "P11_2", "Port", "P11_3", "COM1", "A12", "TRUE", "P12_1",
                           ".q750", "P12_2", "C:\\App\\tarn.exe", "P12_3", "Tarn settings", "P12_4", "0", "P12_5", "open",
                           "A13", "TRUE"}));
    // The unexpanded extension, its expanded form and the description are recorded in that order.
    EXPECT_EQ(r.ctx.fileTypeTranslations, (QStringList{".$EXT$", ".q750", "Tarn settings"}));
}

// A missing file and a .Tlb file both finish the run and answer FALSE. The third call names no
// variable, so only the finished run is checked for it.
TEST(RegisterLibrary, FailuresComeBackAsFalse)
{
    CommandRun r;
    ASSERT_EQ(r.run(Cmd("Register Library", {"C:\\none\\missing.dll", "TRUE", "A"}) + Cmd("Register Library", {"C:\\x\\types.Tlb", "TRUE", "B"})
                    + Cmd("Register Library", {"Z:\\bin\\sh", "TRUE", ""})),
              ScriptOutcome::Finished);
    EXPECT_EQ(r.value("A"), "FALSE");
    EXPECT_EQ(r.value("B"), "FALSE");
}
