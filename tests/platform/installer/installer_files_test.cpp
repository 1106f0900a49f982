// The files of a run: each file unpacked from its cabinet and placed at its name, and
// the package kept for later runs.
#include "platform/files/new_file_mode.h"
#include "platform/installer/cabinet.h"
#include "platform/installer/installer.h"
#include "platform/paths/paths.h"
#include "package_fixture.h"
#include "run_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <utility>

namespace tarn::installer {
namespace {

using testing::installed;
using testing::Product;
using testing::readAll;

class InstallerFilesTest : public testing::DemoPackageRun {};

// A package of three files in one folder, built with wixl in `folder`: big.bin of
// `bigSize` bytes, a script and notes.txt.
QString buildPlacingPackage(const QString& folder, qsizetype bigSize)
{
    QByteArray big(bigSize, '\0');
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 131) ^ (i >> 7)); // not one repeated byte
    if (!testing::writeAll(folder + QStringLiteral("/big.bin"), big)
        || !testing::writeAll(folder + QStringLiteral("/tool.sh"), "#!/bin/sh\necho tool\n")
        || !testing::writeAll(folder + QStringLiteral("/notes.txt"), "the package's notes\n")
        || !testing::writeAll(folder + QStringLiteral("/placing.wxs"), R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E71}" Name="Placing" Language="1033" Version="1.0.0"
           Manufacturer="Tests" UpgradeCode="{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E72}">
    <Package InstallerVersion="200" Compressed="yes"/>
    <Media Id="1" Cabinet="placing.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFilesFolder">
        <Directory Id="INSTALLDIR" Name="Placing">
          <Component Id="Files" Guid="{5A1E0C4B-2B6E-4C59-9C8E-0F4D3B2A7E73}">
            <File Id="Big" Name="big.bin" Source="big.bin" KeyPath="yes"/>
            <File Id="Tool" Name="tool.sh" Source="tool.sh"/>
            <File Id="Notes" Name="notes.txt" Source="notes.txt"/>
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Main" Level="1"><ComponentRef Id="Files"/></Feature>
  </Product>
</Wix>
)"))
        return {};
    QProcess wixl;
    wixl.setWorkingDirectory(folder);
    wixl.start(QStringLiteral("wixl"), {QStringLiteral("-o"), QStringLiteral("placing.msi"), QStringLiteral("placing.wxs")});
    if (!wixl.waitForFinished(60000) || wixl.exitCode() != 0) {
        ADD_FAILURE() << "wixl failed: " << wixl.readAllStandardError().toStdString();
        return {};
    }
    return folder + QStringLiteral("/placing.msi");
}

// A file whose name is free takes it straight from where its cabinet was unpacked, into
// memory (a cabinet of small files) or onto disk (one beyond that size); a file standing
// at its name, found without regard to case, is replaced and kept for the roll-back.
// Either way each file has its installed mode, and a cancel leaves the folder as it was.
TEST_F(InstallerFilesTest, FilesTakeFreeNamesAndReplaceOthersWhicheverWayTheyWereUnpacked)
{
    const struct {
        const char* what;
        qsizetype bigSize;
    } cases[] = {
        {"unpacked into memory", 1000},
        {"unpacked onto disk", qsizetype(kInMemoryFile) + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root, work;
        qputenv("TARN_ROOT", root.path().toUtf8());
        const QString package = buildPlacingPackage(work.path(), c.bigSize);
        ASSERT_FALSE(package.isEmpty());
        const QString folder = paths::toNative(QStringLiteral("C:\\Program Files\\Placing"));
        ASSERT_TRUE(testing::writeAll(folder + QStringLiteral("/NOTES.TXT"), "another product's notes\n"));
        const auto entries = [&] {
            QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            names.sort();
            return names;
        };
        const auto mode = [](const QString& path) {
            struct stat st {};
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? mode_t(st.st_mode & 07777) : mode_t(-1);
        };

        Installer installer;
        bool cancel = true;
        installer.setExternalUi(
            [&cancel](unsigned type, const QString& text) {
                return cancel && type == message::ActionStart && text.contains(QLatin1String("RegisterProduct"))
                           ? IdCancel
                           : IdOk;
            },
            0x7FDF);
        EXPECT_EQ(installer.installProduct(package, {}), result::UserExit);
        EXPECT_EQ(entries(), QStringList{QStringLiteral("NOTES.TXT")});
        EXPECT_EQ(testing::readAll(folder + QStringLiteral("/NOTES.TXT")), "another product's notes\n");

        cancel = false;
        const std::pair<const char*, PropertyList> runs[] = {
            {"installed", {}},
            {"reinstalled over itself", {{QStringLiteral("REINSTALL"), QStringLiteral("ALL")},
                                         {QStringLiteral("REINSTALLMODE"), QStringLiteral("vomus")}}},
        };
        for (const auto& [run, properties] : runs) {
            SCOPED_TRACE(run);
            ASSERT_EQ(installer.installProduct(package, properties), result::Success);
            EXPECT_EQ(entries(), (QStringList{QStringLiteral("NOTES.TXT"), QStringLiteral("big.bin"),
                                              QStringLiteral("tool.sh")}));
            EXPECT_EQ(testing::readAll(folder + QStringLiteral("/big.bin")),
                      testing::readAll(work.filePath(QStringLiteral("big.bin"))));
            EXPECT_EQ(testing::readAll(folder + QStringLiteral("/NOTES.TXT")), "the package's notes\n");
            EXPECT_EQ(mode(folder + QStringLiteral("/big.bin")), files::NewFileMode(false));
            EXPECT_EQ(mode(folder + QStringLiteral("/NOTES.TXT")), files::NewFileMode(false));
            EXPECT_EQ(mode(folder + QStringLiteral("/tool.sh")), files::NewFileMode(true));
        }
        ASSERT_EQ(installer.installProduct(package, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}),
                  result::Success);
        EXPECT_EQ(entries(), QStringList()); // the folder was there before, the files were the package's
        qunsetenv("TARN_ROOT");
    }
}

TEST_F(InstallerFilesTest, TheKeptPackageIsACopyThatChangesToTheOriginalLeaveAlone)
{
    const QByteArray original = readAll(package);
    ASSERT_EQ(installer.installProduct(package, {}), result::Success);
    const QString kept = paths::toNative(Installer::productInfo(Product, QStringLiteral("LocalPackage")));
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_EQ(readAll(kept), original);

    // Written over in place, as a second link or shared blocks would show.
    QFile change(package);
    ASSERT_TRUE(change.open(QIODevice::ReadWrite));
    ASSERT_EQ(change.write(QByteArray(4096, 'x')), 4096);
    change.close();
    EXPECT_EQ(readAll(kept), original);

    // The kept package serves the removal.
    ASSERT_EQ(installer.installProduct(kept, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}), result::Success);
    EXPECT_EQ(Installer::queryProductState(Product), state::Unknown);
    EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("app.txt"))));
}

} // namespace
} // namespace tarn::installer
