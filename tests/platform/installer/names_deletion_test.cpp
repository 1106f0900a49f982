#include "platform/installer/names_deletion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

namespace tarn::installer {
namespace {

// Enough names for the deletion to share them among threads; among them a name already
// gone, which is no fault. A folder is never taken away by it.
TEST(NamesDeletion, EveryFileGoesAndAFolderStays)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QVector<QByteArray> names;
    for (int i = 0; i < 500; ++i) {
        const QByteArray name = QByteArray::number(i);
        QFile file(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("kept");
        names.append(name);
    }
    names.append("never-there");
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);

    std::vector<qint64> told;
    EXPECT_TRUE(DeleteNamesInFolder(folder, names, [&](qint64 gone) { told.push_back(gone); }));
    EXPECT_FALSE(DeleteNamesInFolder(folder, {"folder"}));
    ::close(folder);

    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
              QStringList{QStringLiteral("folder")});
    ASSERT_FALSE(told.empty());
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_EQ(told.back(), names.size());
}

} // namespace
} // namespace tarn::installer
