/*
 * Tests the package database wrapper on a package that wixl builds from the demo fixture in each
 * test's own machine root. One test reads through a view whose `?` is bound from a parameter
 * record, then through select, table checks and summary text. Another writes with parameters in
 * Direct mode and commits, then reopens the package read-only to find the changes in the file. The
 * last checks that a file that is no package, and a missing path, are both refused.
 */
#include "platform/installer/msi_database.h"
#include "package_fixture.h"

#include <QFile>

namespace tarn::installer {
namespace {

using testing::buildPackage;
using testing::packageWordCount;

class DatabaseTest : public testing::MachineRootFixture {};

TEST_F(DatabaseTest, ReadsTablesThroughParameterisedViews)
{
    const QString package = buildPackage(QStringLiteral("demo"), work.path());
    ASSERT_FALSE(package.isEmpty());
    QString error;
    auto db = Database::open(package, Database::Mode::ReadOnly, &error);
    ASSERT_TRUE(db) << error.toStdString();

    std::optional<View> view = db->openView(QStringLiteral("SELECT `FileName`, `FileSize` FROM `File` WHERE `File` = ?"));
    ASSERT_TRUE(view);
    // The record's one field fills the query's one `?`.
    ASSERT_TRUE(view->execute(Record::of({QStringLiteral("ToolBin")})));
    std::optional<Record> row = view->fetch();
    ASSERT_TRUE(row);
    // Record fields are numbered from 1 in SELECT order: text(1) is FileName and integer(2) is
    // FileSize.
    EXPECT_EQ(row->text(1), QStringLiteral("tool.bin"));
    EXPECT_EQ(row->integer(2), 70000);
    // A second fetch finds nothing and leaves error() empty, which tells the end of rows apart
    // from a failure.
    EXPECT_FALSE(view->fetch());
    EXPECT_TRUE(view->error().isEmpty());

    const QVector<Record> features =
        db->select(QStringLiteral("SELECT `Feature`, `Level` FROM `Feature` WHERE `Level` > ?"), Record::of({1}));
    // Only one feature in the demo fixture has a Level above 1.
    ASSERT_EQ(features.size(), 1);
    EXPECT_EQ(features[0].text(1), QStringLiteral("Docs"));

    EXPECT_TRUE(db->tableExists(QStringLiteral("Registry")));
    EXPECT_FALSE(db->tableExists(QStringLiteral("NoSuchTable")));
    EXPECT_FALSE(db->openView(QStringLiteral("SELEKT nothing")));
    // A query that fails to parse gives no view and leaves its reason in lastError().
    EXPECT_FALSE(db->lastError().isEmpty());
    EXPECT_TRUE(db->summaryText(7).value_or(QString()).contains(QLatin1Char(';')));
}

TEST_F(DatabaseTest, ChangesAreParametersAndReachTheFileOnCommit)
{
    const QString package = buildPackage(QStringLiteral("demo"), work.path());
    ASSERT_FALSE(package.isEmpty());
    // A value that would end the SQL text if it were pasted into it.
    const QString value = QStringLiteral("it's'); DROP TABLE `Property` --\r\nsecond line");
    {
        auto db = Database::open(package, Database::Mode::Direct);
        ASSERT_TRUE(db);
        // The value goes in as a parameter, so its quotes, semicolon and line break are stored as
        // text.
        ASSERT_TRUE(db->execute(QStringLiteral("INSERT INTO `Property` (`Property`, `Value`) VALUES (?, ?)"),
                                Record::of({QStringLiteral("MYPROP"), value})))
            << db->lastError().toStdString();
        ASSERT_TRUE(db->execute(QStringLiteral("UPDATE `Component` SET `Attributes` = ? WHERE `Component` = ?"),
                                Record::of({256, QStringLiteral("MainComp")})));
        // Summary property 15 is read back later through msiinfo, so it is checked outside this
        // wrapper.
        ASSERT_TRUE(db->setSummaryInteger(15, 8));
        ASSERT_TRUE(db->setSummaryText(9, QStringLiteral("{01234567-89AB-CDEF-0123-456789ABCDEF}")));
        ASSERT_TRUE(db->commit()) << db->lastError().toStdString();
    }
    // The Direct database has gone out of scope once it committed, and this second handle sees
    // only what reached the file.
    auto db = Database::open(package, Database::Mode::ReadOnly);
    ASSERT_TRUE(db);
    const QVector<Record> rows = db->select(QStringLiteral("SELECT `Value` FROM `Property` WHERE `Property` = ?"),
                                            Record::of({QStringLiteral("MYPROP")}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].text(1), value);
    // The Property table still has rows, so the DROP TABLE inside the value never ran as SQL.
    EXPECT_FALSE(db->select(QStringLiteral("SELECT `Property` FROM `Property`")).isEmpty());
    const QVector<Record> comp = db->select(QStringLiteral("SELECT `Attributes` FROM `Component` WHERE `Component` = ?"),
                                            Record::of({QStringLiteral("MainComp")}));
    ASSERT_EQ(comp.size(), 1);
    EXPECT_EQ(comp[0].integer(1), 256);
    EXPECT_EQ(packageWordCount(package), 8);
    EXPECT_EQ(db->summaryText(9), QStringLiteral("{01234567-89AB-CDEF-0123-456789ABCDEF}"));
}

TEST_F(DatabaseTest, RefusesWhatIsNoPackage)
{
    const QString path = QDir(work.path()).filePath(QStringLiteral("not.msi"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain text, no package");
    f.close();
    QString error;
    EXPECT_FALSE(Database::open(path, Database::Mode::ReadOnly, &error));
    // The error message names the path that was refused.
    EXPECT_TRUE(error.contains(path));
    // A missing file is refused as well; its error text is not checked here.
    EXPECT_FALSE(Database::open(path + QStringLiteral(".missing"), Database::Mode::ReadOnly, &error));
}

} // namespace
} // namespace tarn::installer
