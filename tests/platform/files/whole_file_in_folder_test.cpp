// Files read and written whole through a folder's handle: what stands at the name
// decides (a file, nothing, a folder, the running account's own link, a link that ends
// in a folder), the old file's mode stays, and a refused write leaves no temporary file.
#include "platform/files/file_handle.h"
#include "platform/files/whole_file_in_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::files {
namespace {

// A placeholder text stands for a file that cannot be opened, so an expected content never matches
// a missing file.
QByteArray contentsOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(WholeFileInFolder, WritesWhatStandsAtTheNameOrRefusesIt)
{
    QTemporaryDir top;
    ASSERT_TRUE(QDir(top.path()).mkpath("folder/sub"));
    ASSERT_TRUE(QDir(top.path()).mkpath("elsewhere"));
    const QString folder = top.filePath("folder");
    {
        QFile kept(folder + "/kept.txt");
        ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
        kept.write("old");
    }
    // The mode 0604 set here is checked after the loop, once the file has been replaced.
    ASSERT_EQ(::chmod(QFile::encodeName(folder + "/kept.txt").constData(), 0604), 0);
    // The link's target does not exist yet. The mine.txt case expects the write to create
    // elsewhere/target.txt through the link, while mine.txt itself stays a link.
    ASSERT_TRUE(QFile::link(top.filePath("elsewhere/target.txt"), folder + "/mine.txt"));
    ASSERT_TRUE(QFile::link(top.filePath("elsewhere"), folder + "/to-folder"));
    const FileHandle handle(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    ASSERT_TRUE(handle);

    struct Case {
        const char* name;
        bool written;
        QString landsIn; // where the bytes are, when written
    };
    const Case cases[] = {
        {"kept.txt", true, folder + "/kept.txt"},
        {"new.txt", true, folder + "/new.txt"},
        {"mine.txt", true, top.filePath("elsewhere/target.txt")},
        {"sub", false, {}},
        {"to-folder", false, {}},
    };
    for (const Case& c : cases) {
        QString why;
        // why is reused across the calls. Only the refused cases check it, and they check only
        // that it is non-empty: sub, a folder at the name, and to-folder, a link that ends in one.
        EXPECT_EQ(WriteWholeFileInFolder(handle.get(), c.name, "new bytes", &why), c.written) << c.name;
        if (c.written) {
            EXPECT_EQ(contentsOf(c.landsIn), "new bytes") << c.name;
            // It starts true, so the check shows that the read itself clears it for a file that
            // exists.
            bool missing = true;
            EXPECT_EQ(ReadWholeFileInFolder(handle.get(), c.name, 100, &why, &missing), QByteArray("new bytes")) << c.name;
            EXPECT_FALSE(missing);
        } else {
            EXPECT_FALSE(why.isEmpty()) << c.name;
        }
    }
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(folder + "/kept.txt").constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u) << "a replaced file keeps its mode";
    EXPECT_TRUE(QFileInfo(folder + "/mine.txt").isSymLink()) << "a link written through stays a link";
    // The refused writes must leave no name containing .tmp in the folder.
    const QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_TRUE(left.filter(".tmp").isEmpty()) << left.join(' ').toStdString();

    // It starts false, so the check shows that the read sets it for an absent name.
    bool missing = false;
    QString why;
    EXPECT_FALSE(ReadWholeFileInFolder(handle.get(), "none.txt", 100, &why, &missing));
    EXPECT_TRUE(missing);
    // kept.txt now holds the 9 bytes of "new bytes", which is over the limit of 3. The read fails,
    // and missing stays false because the file exists.
    EXPECT_FALSE(ReadWholeFileInFolder(handle.get(), "kept.txt", 3, &why, &missing)) << "larger than the limit";
    EXPECT_FALSE(missing);
}

} // namespace
} // namespace tarn::files
