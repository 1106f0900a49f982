/*
 * Tests the instance data file and the bootstrap that reads it. The file is written from an engine
 * context and a component model as CR LF lines, read back, updated in its persisted name/value
 * pairs only, refused when damaged, and merged into a current model. Each fixture test sets
 * TARN_ROOT to its own fresh temporary folder in SetUp and removes it in TearDown. The bootstrap
 * tests then check the variables and model that RunBootStrap leaves behind, both for a product
 * never installed and for one whose instance data sits in the engine cache.
 */
#include "platform/paths/paths.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/script_error.h"
#include "setup/shell/engine_cache.h"
#include "setup/shell/instance_data.h"
#include "tests/setup/shell/setup_fixture.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

namespace {

// Every AssignVariable call in these tests passes this as its third argument.
const QString kTest = QStringLiteral("test");

class InstanceDataTest : public ::testing::Test {
protected:
    // TearDown unsets the variable again, so a later test, including the fixtureless
    // InstanceDataParse test, never sees a folder that has already been removed.
    void SetUp() override { qputenv("TARN_ROOT", QFile::encodeName(root.path())); }
    void TearDown() override { qunsetenv("TARN_ROOT"); }
    // Only builds the path; the cache subfolder is not created here, so tests that write a file
    // themselves first make the folder with mkpath.
    QString file(const QString& name = QStringLiteral("product.dat")) const { return root.filePath("cache/" + name); }
    QString value(const QString& name) const { return ctx.ScriptVariables.GetExpandedVariable(name); }
    // Assigns and then marks the name persistent; the order of persist calls is the order that
    // PersistentVariables returns and that the pairs appear in the file.
    void persist(const QString& name, const QString& value)
    {
        ctx.ScriptVariables.AssignVariable(name, value, kTest);
        ctx.ScriptVariables.AddPersistentVariable(name);
    }

    // A new empty folder for each test, removed when the fixture is destroyed.
    QTemporaryDir root;
    EngineContext ctx;
    ComponentModel model;
};

} // namespace

TEST_F(InstanceDataTest, AWholeFileRoundTrips)
{
    model.define("Core", true);
    model.define("Docs", false);
    model.HiddenComponents = {"Docs"};
    // A flat list of alternating names and sizes: component Core, size 1234.
    model.ComponentSizes = {"Core", "1234"};
    ctx.ScriptVariables.AssignVariable("TARGETDIR", "C:\\Tarn\\", kTest);
    ctx.ScriptVariables.AssignVariable("ALLUSERS", "TRUE", kTest);
    ctx.ScriptVariables.AssignVariable("STARTMENU", "Tarn", kTest);
    ctx.ScriptVariables.AssignVariable("DATADIR", "C:\\media\\data\\", kTest);
    persist("NOTES", "first line\r\nsecond line");
    persist("LONE", "a\nb");
    persist("PORT", "COM3");
    ctx.mode64 = "Win64";
    WriteInstanceData(ctx, model, file(), false, true);

    const QByteArray bytes = ReadAll(file());
    // Layout traced from this case: six lists, each closed by a "$" line (names Core and Docs,
    // selections TRUE and FALSE, an empty list, hidden Docs, another empty list, and sizes Core
    // 1234). Four fixed values follow (TARGETDIR, ALLUSERS, STARTMENU, DATADIR), then the
    // persisted pairs and a final pair that carries mode64. A CR LF and a lone LF inside a value
    // are both written as $NEWLINE$.
    EXPECT_EQ(bytes,
              QByteArray("Core\r\nDocs\r\n$\r\nTRUE\r\nFALSE\r\n$\r\n$\r\nDocs\r\n$\r\n$\r\nCore\r\n1234\r\n$\r\n"
                         "C:\\Tarn\\\r\nTRUE\r\nTarn\r\nC:\\media\\data\\\r\n"
                         "NOTES\r\nfirst line$NEWLINE$second line\r\nLONE\r\na$NEWLINE$b\r\nPORT\r\nCOM3\r\n"
                         "QOPF64WOW\r\nWin64\r\n"));

    EngineContext next;
    ComponentModel loaded;
    ReadInstanceData(next, loaded, file(), false, false);
    EXPECT_EQ(loaded.ComponentNames, model.ComponentNames);
    EXPECT_EQ(loaded.ComponentSelected, model.ComponentSelected);
    EXPECT_EQ(loaded.HiddenComponents, model.HiddenComponents);
    EXPECT_EQ(loaded.ComponentSizes, model.ComponentSizes);
    EXPECT_EQ(next.ScriptVariables.GetExpandedVariable("TARGETDIR"), "C:\\Tarn\\");
    // $NEWLINE$ is expanded back to CR LF on reading.
    EXPECT_EQ(next.ScriptVariables.GetExpandedVariable("NOTES"), "first line\r\nsecond line")
        << "a value over two lines expands back to two lines";
    // The persisted names come back in the order in which they are stored in the file.
    EXPECT_EQ(next.ScriptVariables.PersistentVariables(), (QStringList{"NOTES", "LONE", "PORT"}));
    EXPECT_EQ(next.mode64, "Win64");

    WriteInstanceData(ctx, model, file("omitted.dat"), true, true);
    // The fixed DATADIR line is still written, just empty, so the count of lines stays the same.
    EXPECT_TRUE(ReadAll(file("omitted.dat")).contains("Tarn\r\n\r\nNOTES")) << "the data folder line stays empty";
}

TEST_F(InstanceDataTest, AnUpdateReplacesOnlyThePersistedPairs)
{
    const QByteArray old = "Core\r\n$\r\nTRUE\r\n$\r\n$\r\n$\r\nCore\r\n$\r\nCore\r\n10\r\n$\r\n"
                           "C:\\Old\\\r\nFALSE\r\nOld Menu\r\nC:\\OLDDATA\r\nGONE\r\nx\r\nQOPF64WOW\r\nWin64\r\n";
    QDir().mkpath(root.filePath("cache"));
    WriteAll(file(), old);
    model.define("Other", false);
    ctx.ScriptVariables.AssignVariable("TARGETDIR", "C:\\New\\", kTest);
    persist("KEEP", "now");
    WriteInstanceData(ctx, model, file(), false, false);
    EXPECT_EQ(ReadAll(file()), QByteArray("Core\r\n$\r\nTRUE\r\n$\r\n$\r\n$\r\nCore\r\n$\r\nCore\r\n10\r\n$\r\n"
                                          "C:\\Old\\\r\nFALSE\r\nOld Menu\r\nC:\\OLDDATA\r\nKEEP\r\nnow\r\nQOPF64WOW\r\nWin64\r\n"));

    // Without a file yet, an update writes it whole: persisted values are never dropped.
    WriteInstanceData(ctx, model, file("new.dat"), false, false);
    EngineContext next;
    ComponentModel loaded;
    ReadInstanceData(next, loaded, file("new.dat"), false, false);
    EXPECT_EQ(next.ScriptVariables.GetExpandedVariable("KEEP"), "now");
}

TEST_F(InstanceDataTest, ADamagedFileIsRefusedAndNothingChanges)
{
    QDir().mkpath(root.filePath("cache"));
    // Ends after the second list, so four lists and all fixed values are missing.
    const QByteArray damaged = "Core\r\n$\r\nTRUE\r\n$\r\n"; // ends inside its lists
    WriteAll(file(), damaged);
    ctx.ScriptVariables.AssignVariable("TARGETDIR", "C:\\Before\\", kTest);
    model.define("Before", true);
    // The read throws before anything is applied, so both the context and the model keep their
    // earlier values, as the next two checks show.
    EXPECT_THROW(ReadInstanceData(ctx, model, file(), false, false), ScriptError);
    EXPECT_EQ(value("TARGETDIR"), "C:\\Before\\");
    EXPECT_EQ(model.ComponentNames, QStringList{"Before"});

    persist("KEEP", "x");
    // The update also refuses the file instead of overwriting it with a fresh whole file.
    EXPECT_THROW(WriteInstanceData(ctx, model, file(), false, false), ScriptError);
    EXPECT_EQ(ReadAll(file()), damaged) << "the damaged file stays for a person to look at";

    EXPECT_NO_THROW(ReadInstanceData(ctx, model, file("absent.dat"), false, false)) << "a missing file is no error";
}

// Traced merge: the file stores core=FALSE and Gone=TRUE, while the model has Core and New, both
// TRUE. Core takes FALSE because the names match without regard to case. New keeps its own TRUE,
// and Gone is dropped because the model lacks it. The third list (X) replaces DeletedComponents,
// the fifth (L) becomes LockedComponents, and the file's size 99 is ignored.
TEST_F(InstanceDataTest, MergeTakesOverOnlyTheSelectionOfComponentsThatExist)
{
    QDir().mkpath(root.filePath("cache"));
    WriteAll(file(), "core\r\nGone\r\n$\r\nFALSE\r\nTRUE\r\n$\r\nX\r\n$\r\n$\r\nL\r\n$\r\nCore\r\n99\r\n$\r\n"
                     "C:\\T\\\r\nTRUE\r\nMenu\r\n\r\n");
    model.define("Core", true);
    model.define("New", true);
    model.ComponentSizes = {"Core", "5"};
    model.DeletedComponents = {"Y"};
    ReadInstanceData(ctx, model, file(), true, false);
    EXPECT_EQ(model.ComponentNames, (QStringList{"Core", "New"}));
    EXPECT_EQ(model.ComponentSelected, (QStringList{"FALSE", "TRUE"}));
    EXPECT_EQ(model.DeletedComponents, QStringList{"X"});
    EXPECT_EQ(model.LockedComponents, QStringList{"L"});
    EXPECT_EQ(model.ComponentSizes, (QStringList{"Core", "5"})) << "a merge keeps the sizes";
}

// Each case starts from six empty lists. Four fixed values are required, and line ends may be LF
// alone. A pair section must hold whole name/value pairs, although a value may be empty. Too few
// lists or an empty input fail.
TEST(InstanceDataParse, StructureIsCheckedWhole)
{
    const QByteArray lists = "$\r\n$\r\n$\r\n$\r\n$\r\n$\r\n";
    const std::pair<QByteArray, bool> cases[] = {
        {lists + "a\r\nb\r\nc\r\nd\r\n", true},
        {lists + "a\nb\nc\nd\n", true},
        {lists + "a\r\nb\r\nc\r\n", false},
        {lists + "a\r\nb\r\nc\r\nd\r\nNAME\r\n", false},
        {lists + "a\r\nb\r\nc\r\nd\r\nNAME\r\n\r\n", true},
        {"$\r\n$\r\n$\r\n", false},
        {"", false},
    };
    // Only whether a result came back is checked; the message names the failing input.
    for (const auto& [bytes, valid] : cases)
        EXPECT_EQ(ParseInstanceData(bytes).has_value(), valid) << bytes.toStdString();
}

// The default ProductQueries reports nothing installed, so all three state flags are FALSE. The
// engine cache folder is the cache root plus the revision code plus a backslash, and the uninstall
// link is that folder plus SetupBaseName. DATADIR is taken from run.DataFolder, and the model is
// left with the predefined component only.
TEST_F(InstanceDataTest, BootstrapOfAProductNeverInstalled)
{
    ctx.lists.productCode = "{PRODUCT}";
    ctx.lists.revisionCode = "{REVISION}";
    ctx.lists.title = "Tarn Suite";
    ctx.run.SetupFolder = "C:\\media\\";
    ctx.run.SetupBaseName = "setup";
    ctx.run.ExeFile = "C:\\media\\setup";
    ctx.run.DataFolder = "C:\\media\\data\\";
    RunBootStrap(ctx, model, ProductQueries());
    EXPECT_EQ(value("MAINTENANCE"), "FALSE");
    EXPECT_EQ(value("NEEDSUPGRADE"), "FALSE");
    EXPECT_EQ(value("NEWINSTANCE"), "FALSE");
    EXPECT_EQ(value("TARGETDIR"), DefaultTargetFolder("Tarn Suite", IsAdministrator()));
    EXPECT_TRUE(value("TARGETDIR").endsWith("\\Tarn Suite\\"));
    const QString cache = GetEngineCacheRoot(IsAdministrator()) + "{REVISION}\\";
    EXPECT_EQ(value("ENGINECACHE"), cache);
    EXPECT_EQ(value("UNINSTALLLINK"), cache + "setup");
    EXPECT_EQ(value("DATADIR"), "C:\\media\\data\\");
    EXPECT_EQ(model.ComponentNames, QStringList{kPredefinedComponent});
}

TEST_F(InstanceDataTest, BootstrapOfAnInstalledProductLoadsItsInstance)
{
    // A copy of the setup for a second instance names its own product and revision.
    const QString media = root.filePath("media");
    QDir().mkpath(media);
    WriteAll(media + "/instance.dat", "{SECOND}\r\n{REV2}\r\nTarn Second\r\n");
    ctx.lists.productCode = "{PRODUCT}";
    ctx.lists.revisionCode = "{REVISION}";
    // SetupFolder holds the Windows form of the path with a trailing backslash, while the files
    // themselves are written through the native form.
    ctx.run.SetupFolder = tarn::paths::toWindows(media) + "\\";
    ctx.run.SetupBaseName = "setup";
    ctx.lists.cacheMode = 2;

    const QString cache = GetEngineCacheRoot(IsAdministrator()) + "{REV2}\\";
    const QString cacheNative = tarn::paths::toNative(cache);
    QDir().mkpath(cacheNative);
    // The instance file is named after SetupBaseName. Its lists give A, B and C selected as TRUE,
    // FALSE and TRUE, C in the third list, and sizes 100, 20 and 3. Only A is both selected and
    // outside that list, which gives baseSize 100.
    WriteAll(cacheNative + "/setup.dat", "A\r\nB\r\nC\r\n$\r\nTRUE\r\nFALSE\r\nTRUE\r\n$\r\nC\r\n$\r\n$\r\n$\r\nA\r\n100\r\nB\r\n20\r\nC\r\n3\r\n$\r\n"
                                         "C:\\Installed\\\r\nFALSE\r\nMenu\r\n\r\nCOLOR\r\nblue\r\n");
    // Each line of setup.par becomes one entry of commandRecords, in file order.
    WriteAll(cacheNative + "/setup.par", "AB1\r\nTRUE\r\n");
    ProductQueries installed;
    QString asked;
    installed.isInstalled = [&](const QString& code) {
        asked = code;
        return true;
    };
    RunBootStrap(ctx, model, installed);
    EXPECT_EQ(asked, "{SECOND}");
    EXPECT_EQ(value("PRODUCTCODE"), "{SECOND}");
    EXPECT_EQ(value("REVISIONCODE"), "{REV2}");
    EXPECT_EQ(value("MAINTENANCE"), "TRUE");
    EXPECT_EQ(value("NEWINSTANCE"), "FALSE") << "an instance file beside the setup keeps the instance";
    EXPECT_EQ(value("TARGETDIR"), "C:\\Installed\\");
    EXPECT_EQ(value("COLOR"), "blue");
    EXPECT_EQ(value("DATADIR"), cache) << "cache mode 2 keeps the data in the engine cache";
    EXPECT_EQ(model.baseSize, 100) << "selected components count, deleted ones do not";
    EXPECT_EQ(ctx.commandRecords, (QStringList{"AB1", "TRUE"}));

    ProductQueries failing;
    // An exception from the installed check does not leave RunBootStrap; the product counts as not
    // installed and MAINTENANCE stays FALSE.
    failing.isInstalled = [](const QString&) -> bool { throw std::runtime_error("installer gone"); };
    EngineContext other;
    ComponentModel otherModel;
    other.lists.revisionCode = "{X}";
    EXPECT_NO_THROW(RunBootStrap(other, otherModel, failing));
    EXPECT_EQ(other.ScriptVariables.GetExpandedVariable("MAINTENANCE"), "FALSE");
}
