/*
 * Tests the disk-space helpers: formatting byte counts with unit words from the message table,
 * summing the sizes of selected components, and measuring free space on the drive of TARGETDIR.
 * The component tests fill a ComponentModel by hand, with ComponentSizes holding names and sizes
 * alternately and DeletedComponents naming components to leave out. The free-space test points
 * TARN_ROOT at a temporary folder. It compares differences between measurements, not absolute
 * values.
 */
#include "setup/engine/message_table.h"
#include "setup/engine/script_variables.h"
#include "setup/shell/disk_space.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::setup;

TEST(DiskSpace, ByteSizesChangeUnitAtMebiAndGibibytes)
{
    // A default table gives bytes, KB and MB as the unit words.
    MessageTable messages;
    // Below 1048576 the count stays in bytes; below 1073741824 it is divided by 1024 and shown in
    // KB; above that it is divided by 1048576 and shown in MB, always with comma separators. For
    // example, 1073741823 / 1024 truncates to 1,048,575 KB. Negative values stay in bytes, the
    // minimum included.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 bytes"},
        {999, "999 bytes"},
        {1000, "1,000 bytes"},
        {1048575, "1,048,575 bytes"},
        {1048576, "1,024 KB"},
        {1073741823, "1,048,575 KB"},
        {1073741824, "1,024 MB"},
        {-5000000, "-5,000,000 bytes"},
        {-1, "-1 bytes"},
        {std::numeric_limits<qint64>::min(), "-9,223,372,036,854,775,808 bytes"},
        {std::numeric_limits<qint64>::max(), "8,796,093,022,207 MB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(FormatByteSize(bytes, messages), QString::fromLatin1(text)) << bytes;

    // Replacing the kilobyte entry changes only the unit word: 2097152 bytes is still 2,048 in
    // kilobytes.
    messages.setLine(static_cast<int>(Message::KilobytesUnit), QStringLiteral("Ko"));
    EXPECT_EQ(FormatByteSize(2 * 1048576, messages), "2,048 Ko") << "unit words come from the message table";
}

TEST(DiskSpace, RequiredSpaceCountsSelectedComponentsThatAreNotDeleted)
{
    ComponentModel model;
    // Core, Docs and Unsized are selected and Extras is not. Removed is selected but deleted, and
    // it is named in lower case, so deletion matching ignores case.
    model.define("Core", true);
    model.define("Docs", true);
    model.define("Extras", false);
    model.define("Removed", true);
    model.define("Unsized", true);
    model.DeletedComponents = {"removed"};
    model.ComponentSizes = {"core", "1000", "Docs", "250", "Extras", "4000", "Removed", "9000", "Docs", "77"};
    // Size lookup ignores case, takes the first entry for a name, and gives 0 for a component
    // without an entry.
    EXPECT_EQ(GetComponentSize(model, "CORE"), 1000);
    EXPECT_EQ(GetComponentSize(model, "Docs"), 250) << "the first entry counts";
    EXPECT_EQ(GetComponentSize(model, "Unsized"), 0);
    // 1250 is Core's 1000 plus Docs' 250; Extras is unselected, Removed is deleted and Unsized
    // counts 0.
    EXPECT_EQ(GetRequiredSpace(model), 1250);
    // A change of an installed product shows what its selection takes, not only what it
    // adds to the installed one.
    model.baseSize = 1000;
    EXPECT_EQ(GetRequiredSpace(model), 1250);
    MessageTable messages;
    EXPECT_EQ(FormatRequiredSpace(model, messages), "1,250 bytes");
    // A single component's size is looked up whether or not it is selected.
    EXPECT_EQ(FormatComponentSize(model, "Extras", messages), "4,000 bytes");
}

TEST(DiskSpace, FreeSpaceOfTheTargetDrive)
{
    QTemporaryDir root;
    qputenv("TARN_ROOT", QFile::encodeName(root.path()));
    MessageTable messages;
    ScriptVariables vars(&messages);
    // An empty TARGETDIR gives -1 as the free space, and the formatter prints that value as it is.
    vars.AssignVariable("TARGETDIR", "", "test");
    EXPECT_EQ(GetTargetFreeSpace(vars), -1);
    EXPECT_EQ(FormatAvailableSpace(vars, messages), "-1 bytes");

    vars.AssignVariable("TARGETDIR", "C:\\Program Files\\Not There Yet\\", "test");
    const qint64 free = GetTargetFreeSpace(vars);
    EXPECT_GT(free, 0) << "a target that does not exist yet is measured at its nearest folder";
    ComponentModel model;
    model.define("A", true);
    model.ComponentSizes = {"A", "1024"};
    // The remaining space is the target's free space minus what the selection adds, so free minus
    // remaining should be A's 1024 bytes, within 64 MiB.
    const qint64 remaining = GetRemainingSpace(model, vars);
    // Other programs change the free space meanwhile; the difference is what counts.
    EXPECT_NEAR(static_cast<double>(free - remaining), 1024.0, 64.0 * 1024 * 1024);
    // What is installed already takes its place on the drive: only what the selection
    // adds comes off the free space.
    model.define("B", true);
    model.ComponentSizes << "B" << QString::number(qint64(1) << 40);
    // B adds 1 TiB and baseSize is also 1 TiB, so only A's 1024 bytes come off. The remaining
    // space subtracts baseSize, while the required space above ignores it.
    model.baseSize = qint64(1) << 40;
    EXPECT_NEAR(static_cast<double>(free - GetRemainingSpace(model, vars)), 1024.0, 64.0 * 1024 * 1024);
    qunsetenv("TARN_ROOT");
}
