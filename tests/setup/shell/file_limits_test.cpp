// The setup program's own files on a full disk, and files that are no files of their
// kind: the instance data keeps its old file when the disk is full, and every reader
// refuses a device, a pipe and a file far larger than its format before reading it.
#include "platform/files/whole_file.h"
#include "platform/paths/paths.h"
#include "platform/text/ini_lines.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/language_file.h"
#include "setup/engine/message_table.h"
#include "setup/engine/script_error.h"
#include "setup/engine/translations.h"
#include "setup/files/ini_file.h"
#include "setup/files/text_file.h"
#include "setup/fileutil/pending_deletes.h"
#include "setup/shell/instance_data.h"
#include "tests/setup/shell/setup_fixture.h"
#include "tests/support/small_filesystem.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

namespace {

TEST(SetupFiles, InstanceDataOnAFullDiskKeepsTheOldFile)
{
    SmallFileSystem disk(256 * 1024);
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason().toStdString();
    const QString file = disk.filePath(QStringLiteral("product.dat"));
    EngineContext ctx;
    ComponentModel model;
    model.define(QStringLiteral("Core"), true);
    WriteInstanceData(ctx, model, file, false, true);
    const QByteArray old = ReadAll(file);
    ASSERT_FALSE(old.isEmpty());

    ASSERT_TRUE(disk.fill());
    ctx.ScriptVariables.AssignVariable(QStringLiteral("KEEP"), QString(2000, u'k'), QStringLiteral("test"));
    ctx.ScriptVariables.AddPersistentVariable(QStringLiteral("KEEP"));
    EXPECT_THROW(WriteInstanceData(ctx, model, file, false, true), ScriptError);
    EXPECT_EQ(ReadAll(file), old);
}

TEST(SetupFiles, EveryReaderRefusesDevicesPipesAndHugeFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    struct Reader {
        const char* name;
        qint64 limit;
        std::function<bool(const QString& path)> refuses;
    };
    const Reader readers[] = {
        {"language file", kLanguageFileSizeLimit, [](const QString& path) {
             MessageTable table;
             return !LoadLanguageFile(table, path, QStringLiteral("English"));
         }},
        {"text lines", kAnsiTextFileSizeLimit, [](const QString& path) { return ReadAnsiLines(path).isEmpty(); }},
        {"text file read line by line", kMaxTextFileBytes, [](const QString& path) { return !OpenTextForReading(path); }},
        {"INI file", tarn::text::kMaxIniFileBytes, [](const QString& path) {
             bool missing = true;
             return !ReadTextFileBytes(path, tarn::text::kMaxIniFileBytes, &missing) && !missing;
         }},
        {"instance data", kInstanceDataSizeLimit, [](const QString& path) {
             EngineContext ctx;
             ComponentModel model;
             try {
                 ReadInstanceData(ctx, model, path, false, false);
             } catch (const ScriptError&) {
                 return true;
             }
             return false;
         }},
    };
    for (const Reader& r : readers) {
        const QString huge = dir.filePath(QStringLiteral("huge ") + QString::fromLatin1(r.name));
        {
            QFile file(huge);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(r.limit + 1)); // sparse: no room taken
        }
        for (const QString& path : {QStringLiteral("/dev/zero"), pipe, huge})
            EXPECT_TRUE(r.refuses(path)) << r.name << ": " << path.toStdString();
    }
}

// Every setup start reads the list of files to delete: a pipe or a device in its place
// must neither hang the start nor fill memory, and a list far too large is no list.
TEST(SetupFiles, TheListOfPendingDeletesIsReadOnlyAsAFileOfItsSize)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QByteArray previous = qgetenv("TARN_ROOT");
    qputenv("TARN_ROOT", QFile::encodeName(root.path()));
    const QString list = PendingDeletesFile();
    const QString listed = root.filePath(QStringLiteral("listed"));
    const struct {
        const char* name;
        std::function<void()> plant;
    } cases[] = {
        {"pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(list).constData(), 0600), 0); }},
        {"link to a device", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), list)); }},
        {"huge list", [&] {
             QFile file(list);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(tarn::paths::toWindows(listed).toUtf8() + '\n');
             ASSERT_TRUE(file.resize(64 * 1024 * 1024)); // sparse
         }},
    };
    for (const auto& c : cases) {
        WriteAll(listed, "kept");
        c.plant();
        CarryOutPendingDeletes();
        EXPECT_TRUE(QFile::exists(listed)) << c.name;
        QFile::remove(list);
    }
    qputenv("TARN_ROOT", previous);
}

} // namespace
