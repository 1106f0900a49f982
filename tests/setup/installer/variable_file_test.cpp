#include "setup/installer/variable_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tarn::setup {
namespace {

TEST(InstallerVariableFile, PrivateRecordsThatNoValueCanForge)
{
    QTemporaryDir temp;
    const QString folder = QDir(temp.path()).filePath(QStringLiteral("tmp"));
    QString error;
    const VariableRecords records{{QStringLiteral("SourceDir"), QStringLiteral("C:\\Setup\\data\\")},
                                  {QStringLiteral("NOTE"), QStringLiteral("one\r\ntwo\nFORGED\r$ex")}};
    const std::optional<QString> path =
        WriteInstallerVariableFile(folder, QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E11}"), records, &error);
    ASSERT_TRUE(path) << error.toStdString();
    QFile f(*path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("SourceDir\r\nC:\\Setup\\data\\\r\n$ex\r\n"
                                      "NOTE\r\none$NEWLINE$two$NEWLINE$FORGED$NEWLINE$$ex\r\n$ex\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(*path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link put in the file's place is replaced, not followed.
    const QString victim = QDir(temp.path()).filePath(QStringLiteral("victim"));
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("keep");
    v.close();
    QFile::remove(*path);
    ASSERT_TRUE(QFile::link(victim, *path));
    ASSERT_TRUE(WriteInstallerVariableFile(folder, QStringLiteral("{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E11}"), records,
                                           &error));
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("keep"));

    EXPECT_FALSE(WriteInstallerVariableFile(folder, QStringLiteral("../escape"), records, &error));
}

TEST(InstallerVariableFile, InstallerPropertyNamesIgnoreCase)
{
    EXPECT_TRUE(IsInstallerPropertyName(QStringLiteral("installlevel")));
    EXPECT_TRUE(IsInstallerPropertyName(QStringLiteral("REBOOT")));
    EXPECT_TRUE(IsInstallerPropertyName(QStringLiteral("sourcedir")));
    EXPECT_FALSE(IsInstallerPropertyName(QStringLiteral("TITLE")));
}

} // namespace
} // namespace tarn::setup
