/*
 * Checks the registry store through the registry and dbPath that RegistryFixture provides. The
 * areas covered are root names, creating and deleting keys, case folding of key and value names,
 * value round trips and the raw byte layout, gathered write spans, and how an unusable database
 * file or location is met. RegistryDatabase keeps only a temporary folder and opens its own
 * Registry objects on paths inside it. Most checks write through one call and read back through
 * another, so an error on either side shows. Every refusal is expected to return false and leave a
 * non-empty lastError.
 */
#include "platform/registry/registry.h"
#include "tests/platform/registry/registry_fixture.h"
#include "tests/platform/registry/registry_samples.h"

#include <QFile>

using namespace tarn::registry;

namespace {

constexpr Root HKCU = Root::CurrentUser;
constexpr Root HKLM = Root::LocalMachine;

// Both subclasses are empty and only split the suite names; each test still gets the fixture's
// open registry.
class RegistryKeys : public RegistryFixture {};
class RegistryValues : public RegistryFixture {};

TEST(RegistryRoots, NamesMapWithoutRegardToCase)
{
    // Each name is paired with the root it must map to, or with nullopt where the parser must
    // refuse it: an unsupported root, an abbreviation, a trailing blank and the empty string.
    // Names that differ only in case still map.
    const std::pair<const char*, std::optional<Root>> cases[] = {
        {"HKEY_CURRENT_USER", Root::CurrentUser},
        {"hkey_local_machine", Root::LocalMachine},
        {"Hkey_Classes_Root", Root::ClassesRoot},
        {"HKEY_USERS", Root::Users},
        {"HKEY_CURRENT_CONFIG", Root::CurrentConfig},
        {"HKEY_DYN_DATA", Root::DynData},
        {"HKEY_PERFORMANCE_DATA", std::nullopt},
        {"HKCU", std::nullopt},
        {"HKEY_CURRENT_USER ", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [name, root] : cases)
        EXPECT_EQ(rootFromName(name), root) << name;
    // Round trip: whatever spelling rootName gives for a supported root must parse back to that
    // same root.
    for (const Root r : {Root::CurrentUser, Root::LocalMachine, Root::ClassesRoot, Root::Users,
                         Root::CurrentConfig, Root::DynData})
        EXPECT_EQ(rootFromName(rootName(r)), r);
}

TEST_F(RegistryKeys, CreateMakesMissingParentsAndKeepsTheFirstCase)
{
    // Neither Software nor Tallis exists yet, so this call must make both parents along with the
    // leaf.
    EXPECT_TRUE(registry->createKey(HKCU, "Software\\Tallis\\TarnQ750"));
    // The existing part of the path is spelled in another case, so the new leaf goes under the
    // existing keys, which keep the case they were first made with.
    EXPECT_TRUE(registry->createKey(HKCU, "SOFTWARE\\tallis\\TARNQ750\\CommSettings"));
    EXPECT_TRUE(registry->createKey(HKCU, "\\software\\TALLIS")); // exists already: still true

    // The empty path names the root itself, so this lists the top-level keys.
    EXPECT_EQ(registry->subKeys(HKCU, ""), QStringList{"Software"});
    EXPECT_EQ(registry->subKeys(HKCU, "software"), QStringList{"Tallis"});
    EXPECT_EQ(registry->subKeys(HKCU, "software\\tallis\\tarnq750"), QStringList{"CommSettings"});
    // Mixed case, one leading backslash, the empty path and a lone backslash for the root must all
    // resolve to existing keys.
    const char* spellings[] = {"Software\\Tallis\\TarnQ750\\CommSettings", "\\sOfTwArE\\TALLIS\\tarnq750\\commsettings",
                               "software", "", "\\"};
    for (const char* path : spellings)
        EXPECT_TRUE(registry->keyExists(HKCU, path)) << path;
}

TEST_F(RegistryKeys, NamesFoldBeyondAscii)
{
    // The lookup below spells every segment in the other case, including a non-ASCII first letter,
    // so folding has to reach past ASCII; the listing keeps the first spelling.
    ASSERT_TRUE(registry->createKey(HKCU, "\u00c4rger\\STRASSE"));
    EXPECT_TRUE(registry->keyExists(HKCU, "\u00e4RGER\\strasse"));
    EXPECT_EQ(registry->subKeys(HKCU, "\u00e4rger"), QStringList{"STRASSE"});
}

TEST_F(RegistryKeys, RootsAreSeparate)
{
    // The same path under another root is a different key, and the Users root stays empty.
    ASSERT_TRUE(registry->createKey(HKLM, "Software\\Only"));
    EXPECT_FALSE(registry->keyExists(HKCU, "Software\\Only"));
    EXPECT_FALSE(registry->keyExists(Root::Users, "Software"));
    EXPECT_TRUE(registry->keyExists(HKLM, "Software\\Only"));
}

TEST_F(RegistryKeys, SubKeysListInCreationOrder)
{
    // The names are given out of alphabetical and case order, so a sorted listing would fail the
    // check below.
    for (const char* name : {"b", "A", "c", "B2", "a1"})
        ASSERT_TRUE(registry->createKey(HKCU, QString("Order\\") + name));
    EXPECT_EQ(registry->subKeys(HKCU, "Order"), (QStringList{"b", "A", "c", "B2", "a1"}));

    // A key made again after its deletion goes to the end; the others keep their places.
    ASSERT_TRUE(registry->deleteKey(HKCU, "Order\\A"));
    // Made again in another case, the key takes this new spelling and goes to the end of the list.
    ASSERT_TRUE(registry->createKey(HKCU, "Order\\a"));
    EXPECT_EQ(registry->subKeys(HKCU, "Order"), (QStringList{"b", "c", "B2", "a1", "a"}));
}

TEST_F(RegistryKeys, DeleteKeyTakesOnlyALeafWithItsValues)
{
    ASSERT_TRUE(registry->setValue(HKCU, "Top\\Leaf", "v", Value::fromDWord(1)));
    ASSERT_TRUE(registry->createKey(HKCU, "Top\\Other"));

    // Top still has children, so deleting it alone is refused and lastError is set.
    EXPECT_FALSE(registry->deleteKey(HKCU, "Top"));
    EXPECT_FALSE(registry->lastError().isEmpty());
    EXPECT_TRUE(registry->keyExists(HKCU, "Top\\Leaf"));

    // A path in other case still finds the leaf; this success must also clear the lastError left
    // by the refusal above.
    EXPECT_TRUE(registry->deleteKey(HKCU, "TOP\\leaf"));
    EXPECT_TRUE(registry->lastError().isEmpty());
    EXPECT_FALSE(registry->keyExists(HKCU, "Top\\Leaf"));
    EXPECT_EQ(registry->subKeys(HKCU, "Top"), QStringList{"Other"});

    // Its values went with it: a new key of that name starts empty.
    ASSERT_TRUE(registry->createKey(HKCU, "Top\\Leaf"));
    // An empty name list shows that the old value v was removed with the deleted key.
    EXPECT_EQ(registry->valueNames(HKCU, "Top\\Leaf"), QStringList());
}

TEST_F(RegistryKeys, DeleteTreeTakesEverythingBelowAndNothingBeside)
{
    ASSERT_TRUE(registry->setValue(HKCU, "Tree\\A\\B\\C", "deep", Value::fromString("x")));
    ASSERT_TRUE(registry->setValue(HKCU, "Tree\\A", "v", Value::fromString("y")));
    ASSERT_TRUE(registry->setValue(HKCU, "Tree\\Keep", "v", Value::fromString("z")));
    // This sibling's name differs from Tree\A only in its separator, so deleteTree must match
    // whole path segments, not a text prefix.
    ASSERT_TRUE(registry->setValue(HKCU, "Tree A", "v", Value::fromString("sibling with a similar name")));
    // The same path under HKLM must survive a deletion made under HKCU.
    ASSERT_TRUE(registry->setValue(HKLM, "Tree\\A", "v", Value::fromString("other root")));

    // The path is given in lower case and still removes A, B and C with their values.
    EXPECT_TRUE(registry->deleteTree(HKCU, "tree\\a"));
    EXPECT_FALSE(registry->keyExists(HKCU, "Tree\\A"));
    EXPECT_EQ(registry->subKeys(HKCU, "Tree"), QStringList{"Keep"});
    EXPECT_EQ(registry->value(HKCU, "Tree\\Keep", "v"), Value::fromString("z"));
    EXPECT_TRUE(registry->keyExists(HKCU, "Tree A"));
    EXPECT_EQ(registry->value(HKLM, "Tree\\A", "v"), Value::fromString("other root"));

    // Nothing of the deleted tree comes back with a key made at the same place.
    ASSERT_TRUE(registry->createKey(HKCU, "Tree\\A"));
    EXPECT_EQ(registry->subKeys(HKCU, "Tree\\A"), QStringList());
    EXPECT_EQ(registry->valueNames(HKCU, "Tree\\A"), QStringList());
}

TEST_F(RegistryKeys, DeepTreesAreDeletedWhole)
{
    QStringList names;
    // The 1200 names become one path, L0\L1\...\L1199, nesting each key one level deeper.
    for (int i = 0; i < 1200; ++i)
        names.append(QStringLiteral("L%1").arg(i));
    // A single setValue creates all 1200 levels.
    ASSERT_TRUE(registry->setValue(HKCU, names.join('\\'), "v", Value::fromDWord(7)));
    // deleteTree has to succeed at this depth and leave the root with no keys at all.
    EXPECT_TRUE(registry->deleteTree(HKCU, "L0")) << registry->lastError().toStdString();
    EXPECT_EQ(registry->subKeys(HKCU, ""), QStringList());
}

TEST_F(RegistryKeys, RefusesEmptyNamesRootsAndMissingKeys)
{
    ASSERT_TRUE(registry->setValue(HKCU, "Keep", "v", Value::fromDWord(1)));
    // Each entry pairs a label for failure messages with a call that must fail.
    struct Refusal {
        const char* what;
        std::function<bool(Registry&)> call;
    };
    // Doubled, trailing or two leading backslashes make an empty segment. The root itself cannot
    // be deleted. Missing keys and values are refused. A multi-string entry may not hold NUL,
    // which the raw layout uses to end entries. A type number outside the known set is refused.
    const Refusal refusals[] = {
        {"create a\\\\b", [](Registry& r) { return r.createKey(HKCU, "a\\\\b"); }},
        {"create trailing \\", [](Registry& r) { return r.createKey(HKCU, "a\\"); }},
        {"create two leading \\", [](Registry& r) { return r.createKey(HKCU, "\\\\a"); }},
        {"set value under a\\\\b", [](Registry& r) { return r.setValue(HKCU, "a\\\\b", "v", Value::fromDWord(1)); }},
        {"exists a\\\\b", [](Registry& r) { return r.keyExists(HKCU, "Keep\\\\"); }},
        {"delete tree of the root", [](Registry& r) { return r.deleteTree(HKCU, ""); }},
        {"delete tree of \\", [](Registry& r) { return r.deleteTree(HKCU, "\\"); }},
        {"delete key of the root", [](Registry& r) { return r.deleteKey(HKCU, ""); }},
        {"delete missing key", [](Registry& r) { return r.deleteKey(HKCU, "Missing"); }},
        {"delete missing tree", [](Registry& r) { return r.deleteTree(HKCU, "Keep\\Missing"); }},
        {"delete missing value", [](Registry& r) { return r.deleteValue(HKCU, "Keep", "w"); }},
        {"delete value of a missing key", [](Registry& r) { return r.deleteValue(HKCU, "Missing", "v"); }},
        {"exists missing", [](Registry& r) { return r.keyExists(HKCU, "Keep\\Missing"); }},
        {"multi-string with NUL",
         [](Registry& r) {
             return r.setValue(HKCU, "New", "m", Value::fromMultiString({QString("a") + QChar(u'\0') + "b"}));
         }},
        {"unknown type",
         [](Registry& r) {
             Value v = Value::fromDWord(1);
             // The cast reaches a ValueType that none of the factory functions produce.
             v.type = static_cast<ValueType>(5);
             return r.setValue(HKCU, "New", "m", v);
         }},
    };
    for (const Refusal& refusal : refusals) {
        EXPECT_FALSE(refusal.call(*registry)) << refusal.what;
        EXPECT_FALSE(registry->lastError().isEmpty()) << refusal.what;
    }
    // A refused write left nothing behind.
    EXPECT_EQ(registry->subKeys(HKCU, ""), QStringList{"Keep"});
    // Keep's value is unchanged, so the refused deletes removed nothing from it.
    EXPECT_EQ(registry->value(HKCU, "Keep", "v"), Value::fromDWord(1));
}

TEST_F(RegistryKeys, ListingsOfAMissingKeyAreEmpty)
{
    // A missing key gives empty listings and no value rather than failing loudly, but subKeys
    // still sets lastError.
    EXPECT_EQ(registry->subKeys(HKCU, "Missing"), QStringList());
    EXPECT_FALSE(registry->lastError().isEmpty());
    EXPECT_EQ(registry->valueNames(HKCU, "Missing"), QStringList());
    EXPECT_EQ(registry->value(HKCU, "Missing", ""), std::nullopt);
}

TEST_F(RegistryValues, EveryTypeReadsBackAsWritten)
{
    // Every sample is written before any is read, so later writes under the same key must not
    // disturb earlier values.
    for (const RegistrySample& s : registrySamples())
        ASSERT_TRUE(registry->setValue(HKCU, "Samples", s.name, s.value)) << s.name.toStdString();
    for (const RegistrySample& s : registrySamples())
        EXPECT_EQ(registry->value(HKCU, "Samples", s.name), s.value) << s.name.toStdString();
}

TEST_F(RegistryValues, NamesCompareWithoutCaseAndKeepTheirFirstCaseAndPlace)
{
    ASSERT_TRUE(registry->setValue(HKCU, "K", "Top", Value::fromString("0")));
    ASSERT_TRUE(registry->setValue(HKCU, "K", "Left", Value::fromString("0")));
    ASSERT_TRUE(registry->setValue(HKCU, "K", "", Value::fromString("default")));
    // Key and name are both in another case: this replaces Top's value and type in place, and the
    // name keeps its first spelling and place.
    ASSERT_TRUE(registry->setValue(HKCU, "k", "TOP", Value::fromDWord(120)));

    EXPECT_EQ(registry->valueNames(HKCU, "K"), (QStringList{"Top", "Left", ""}));
    EXPECT_EQ(registry->value(HKCU, "K", "top"), Value::fromDWord(120));
    EXPECT_EQ(registry->value(HKCU, "K", "LEFT"), Value::fromString("0"));
    EXPECT_EQ(registry->value(HKCU, "K", ""), Value::fromString("default"));
    // A missing value reads as nullopt and sets lastError.
    EXPECT_EQ(registry->value(HKCU, "K", "Right"), std::nullopt);
    EXPECT_FALSE(registry->lastError().isEmpty());

    // Deleting by any spelling removes the value; the remaining names keep their order.
    EXPECT_TRUE(registry->deleteValue(HKCU, "K", "tOp"));
    EXPECT_EQ(registry->valueNames(HKCU, "K"), (QStringList{"Left", ""}));
}

TEST_F(RegistryValues, ValueNamesMayHoldBackslashes)
{
    // A backslash in a value name is part of the name, not a path separator.
    ASSERT_TRUE(registry->setValue(HKCU, "K", "a\\b", Value::fromDWord(1)));
    EXPECT_EQ(registry->valueNames(HKCU, "K"), QStringList{"a\\b"});
    // No subkey named a is made from the value name.
    EXPECT_FALSE(registry->keyExists(HKCU, "K\\a"));
}

TEST_F(RegistryValues, RootKeysHoldValuesToo)
{
    // The empty path puts the value on the HKCU root key itself.
    ASSERT_TRUE(registry->setValue(HKCU, "", "AtRoot", Value::fromDWord(3)));
    // A lone backslash reaches the same root key, and the value name is found in other case.
    EXPECT_EQ(registry->value(HKCU, "\\", "atroot"), Value::fromDWord(3));
    // The HKLM root key does not share values with HKCU.
    EXPECT_EQ(registry->valueNames(HKLM, ""), QStringList());
}

TEST_F(RegistryValues, GatheredWritesLandTogetherOrNotAtAll)
{
    ASSERT_TRUE(registry->createKey(HKCU, "Full\\Child"));
    // A second Registry on the same file acts as another connection, to show what is visible
    // outside the span.
    tarn::registry::Registry other(dbPath);

    // beginWrites opens a span that gathers the following writes until commitWrites.
    ASSERT_TRUE(registry->beginWrites());
    EXPECT_FALSE(registry->beginWrites()); // one span at a time
    ASSERT_TRUE(registry->setValue(HKCU, "App", "First", Value::fromString("1")));
    EXPECT_FALSE(registry->deleteKey(HKCU, "Full")); // fails inside, undoes only itself
    ASSERT_TRUE(registry->setValue(HKCU, "App", "Second", Value::fromDWord(2)));
    EXPECT_EQ(registry->value(HKCU, "App", "First"), Value::fromString("1")); // seen by its own writer
    EXPECT_FALSE(other.keyExists(HKCU, "App"));                               // nobody else yet
    ASSERT_TRUE(registry->commitWrites()) << registry->lastError().toStdString();
    EXPECT_FALSE(registry->commitWrites());
    // After the commit both values appear to the other connection in write order.
    EXPECT_EQ(other.valueNames(HKCU, "App"), (QStringList{"First", "Second"}));
    // The refused delete inside the span did not undo the key made before it.
    EXPECT_TRUE(other.keyExists(HKCU, "Full\\Child"));

    ASSERT_TRUE(registry->beginWrites());
    ASSERT_TRUE(registry->setValue(HKCU, "Dropped", "Value", Value::fromDWord(3)));
    registry.reset(); // never committed
    EXPECT_FALSE(other.keyExists(HKCU, "Dropped"));
    EXPECT_TRUE(other.setValue(HKCU, "After", "Value", Value::fromDWord(4))); // the lock went with it
}

TEST(RegistryValueBytes, RawBytesAreTheWindowsDataLayout)
{
    // Text ends with one NUL, so empty text is that NUL alone. A multi-string is its entries, each
    // ending in NUL, then one more NUL, and an empty list is a single NUL. DWORD and QWORD are
    // little-endian, and binary data is unchanged.
    const std::pair<Value, QByteArray> cases[] = {
        {Value::fromString("COM1"), QByteArray("COM1\0", 5)},
        {Value::fromString(""), QByteArray("\0", 1)},
        {Value::fromExpandString("%A%"), QByteArray("%A%\0", 4)},
        {Value::fromMultiString({"a", "bc"}), QByteArray("a\0bc\0\0", 6)},
        {Value::fromMultiString({}), QByteArray("\0", 1)},
        {Value::fromDWord(0x01020304), QByteArray("\x04\x03\x02\x01", 4)},
        {Value::fromQWord(0x0102030405060708ull), QByteArray("\x08\x07\x06\x05\x04\x03\x02\x01", 8)},
        {Value::fromBinary(QByteArray("\x00\xff", 2)), QByteArray("\x00\xff", 2)},
    };
    for (const auto& [value, bytes] : cases)
        EXPECT_EQ(value.rawBytes(), bytes) << int(value.type);
}

// These tests use no fixture database; each opens its own Registry on a path in the temporary
// folder.
class RegistryDatabase : public ::testing::Test {
protected:
    QTemporaryDir temp;
};

TEST_F(RegistryDatabase, AFileThatIsNoRegistryIsRefusedAndLeftAlone)
{
    const QString path = temp.filePath("registry.db");
    const QByteArray garbage("this is not a database, and it must stay as it is\n");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(garbage);
    }
    {
        // Opening must see the file is not a registry database and refuse it. Each later call then
        // fails with lastError set instead of writing into the file.
        Registry registry(path);
        EXPECT_FALSE(registry.isOpen());
        EXPECT_FALSE(registry.lastError().isEmpty());
        EXPECT_FALSE(registry.setValue(HKCU, "K", "v", Value::fromDWord(1)));
        EXPECT_FALSE(registry.lastError().isEmpty());
        EXPECT_FALSE(registry.keyExists(HKCU, ""));
    }
    // Comparing the bytes shows the open attempt left the file exactly as written.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), garbage);
}

TEST_F(RegistryDatabase, AMissingFolderIsAClearError)
{
    // The folders on this path do not exist, so the open fails and lastError says why.
    Registry registry(temp.filePath("no/such/folder/registry.db"));
    EXPECT_FALSE(registry.isOpen());
    EXPECT_FALSE(registry.lastError().isEmpty());
}

TEST_F(RegistryDatabase, DefaultLocationIsInTheMachineRoot)
{
    // The variable's value and whether it was set at all are kept, so the environment can be put
    // back as it was.
    const QByteArray saved = qgetenv("TARN_ROOT");
    const bool wasSet = qEnvironmentVariableIsSet("TARN_ROOT");
    qputenv("TARN_ROOT", temp.filePath("root").toLocal8Bit());
    {
        // With no path given, the registry lives in registry.db under the folder TARN_ROOT names,
        // and that folder did not exist beforehand.
        Registry registry;
        EXPECT_TRUE(registry.setValue(HKCU, "Software\\Tallis\\TarnQ750\\CommSettings", "ComPort",
                                      Value::fromString("COM1")));
    }
    EXPECT_TRUE(QFile::exists(temp.filePath("root/registry.db")));
    {
        // Reopening that file by its explicit path finds the value, so both ways reach the same
        // database.
        Registry reopened(temp.filePath("root/registry.db"));
        EXPECT_EQ(reopened.value(HKCU, "Software\\Tallis\\TarnQ750\\CommSettings", "ComPort"),
                  Value::fromString("COM1"));
    }
    // The environment is restored only here, so a failed ASSERT earlier in the test leaves
    // TARN_ROOT changed.
    if (wasSet)
        qputenv("TARN_ROOT", saved);
    else
        qunsetenv("TARN_ROOT");
}

// The machine's registry, and the files its database library keeps beside it, are
// reached through the root the program opened: a root exchanged for another folder at
// its name while the program runs is neither read nor written, and nothing is made in
// the folder now at that name.
TEST_F(RegistryDatabase, TheMachinesRegistryStaysInTheRootTheProgramHolds)
{
    const QByteArray saved = qgetenv("TARN_ROOT");
    const bool wasSet = qEnvironmentVariableIsSet("TARN_ROOT");
    const QString root = temp.filePath("root");
    const QString moved = temp.filePath("moved");
    qputenv("TARN_ROOT", root.toLocal8Bit());
    {
        Registry registry;
        ASSERT_TRUE(registry.setValue(HKCU, "Software\\Tarn", "Before", Value::fromDWord(1))) << registry.lastError().toStdString();
    }
    // The root in use is renamed away and an empty folder is put at its old name.
    ASSERT_TRUE(QDir().rename(root, moved));
    ASSERT_TRUE(QDir().mkdir(root));
    {
        // This object is made after the rename, yet it reads Before, so the root is held from
        // earlier in the program and not looked up again by its name.
        Registry registry;
        ASSERT_TRUE(registry.isOpen()) << registry.lastError().toStdString();
        EXPECT_EQ(registry.value(HKCU, "Software\\Tarn", "Before"), Value::fromDWord(1));
        EXPECT_TRUE(registry.setValue(HKCU, "Software\\Tarn", "After", Value::fromDWord(2))) << registry.lastError().toStdString();
    }
    // The new folder at the root's name must stay empty, hidden and system entries included, so no
    // database or side file was made there.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList());
    {
        // The After value written through the held root is found in the moved folder.
        Registry reopened(moved + QStringLiteral("/registry.db"));
        EXPECT_EQ(reopened.value(HKCU, "Software\\Tarn", "After"), Value::fromDWord(2));
    }
    if (wasSet)
        qputenv("TARN_ROOT", saved);
    else
        qunsetenv("TARN_ROOT");
}

} // namespace
