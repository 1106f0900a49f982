#include "tools/run_with_regsim/launcher.h"

#include "configurator/link/connection/password_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::runwithregsim;

namespace {

struct DisplayCase {
    const char* name;
    const char* value;
    bool missing;
};

class DisplayTest : public ::testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTest, AWindowNeedsADisplayOrANamedPlatform)
{
    const DisplayCase dc = GetParam();
    QProcessEnvironment environment;
    if (*dc.name)
        environment.insert(QString::fromLatin1(dc.name), QString::fromLatin1(dc.value));
    const std::optional<QString> text = MissingDisplayText(environment);
    EXPECT_EQ(text.has_value(), dc.missing);
    if (text) {
        EXPECT_TRUE(text->contains(QStringLiteral("QT_QPA_PLATFORM=offscreen")));
    }
}

INSTANTIATE_TEST_SUITE_P(Environments, DisplayTest,
                         ::testing::Values(DisplayCase{"", "", true}, DisplayCase{"DISPLAY", ":0", false},
                                           DisplayCase{"WAYLAND_DISPLAY", "wayland-0", false},
                                           DisplayCase{"QT_QPA_PLATFORM", "offscreen", false},
                                           DisplayCase{"DISPLAY", "", true}));

QString binDir()
{
    return qEnvironmentVariable("TARN_BIN_DIR");
}

// A configurator stand-in: notes whether COM1 is served while it runs, then ends
// with status 3.
QString writeStub(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("TarnQ750"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write("#!/bin/sh\n"
                   "if [ -L \"$TARN_ROOT/dosdevices/com1\" ]; then echo linked > \"$TARN_ROOT/seen\"; fi\n"
                   "echo \"$@\" >> \"$TARN_ROOT/seen\"\n"
                   "exit 3\n");
        file.close();
    }
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(LauncherTest, TheSimulatorServesComOneWhileTheConfiguratorRunsAndStopsAfterIt)
{
    QTemporaryDir root;
    QTemporaryDir stubs;
    LaunchPlan plan;
    plan.regsim = QDir(binDir()).filePath(QStringLiteral("regsim"));
    ASSERT_TRUE(QFileInfo(plan.regsim).isExecutable()) << plan.regsim.toStdString();
    plan.configurator = writeStub(stubs);
    plan.root = root.path();
    plan.configuratorArguments = {QStringLiteral("--hello")};
    EXPECT_EQ(tarn::runwithregsim::Run(plan), 3);
    QFile seen(root.filePath(QStringLiteral("seen")));
    ASSERT_TRUE(seen.open(QIODevice::ReadOnly));
    EXPECT_EQ(seen.readAll(), QByteArray("linked\n--hello\n"));
    EXPECT_FALSE(QFileInfo(root.filePath(QStringLiteral("dosdevices/com1"))).isSymLink());
}

TEST(LauncherTest, AMissingConfiguratorStartsNothing)
{
    QTemporaryDir root;
    LaunchPlan plan;
    plan.regsim = QDir(binDir()).filePath(QStringLiteral("regsim"));
    plan.configurator = root.filePath(QStringLiteral("nothing-here"));
    plan.root = root.path();
    EXPECT_EQ(tarn::runwithregsim::Run(plan), 2);
    EXPECT_FALSE(QFileInfo(root.filePath(QStringLiteral("dosdevices/com1"))).exists());
}

TEST(PasswordFileTest, AnEmptyRootGetsTheInstalledPasswordAndAnExistingFileStays)
{
    QTemporaryDir root;
    qputenv("TARN_ROOT", QFile::encodeName(root.path()));
    const std::optional<QString> note = EnsureInstalledPasswordFile();
    ASSERT_TRUE(note.has_value());
    EXPECT_TRUE(note->contains(InstalledPassword));
    const tarn::link::PasswordFileRead read = tarn::link::ReadPasswordFile(tarn::link::PasswordFilePath());
    ASSERT_EQ(read.status, tarn::link::PasswordFileRead::Status::Ok);
    EXPECT_TRUE(read.stored.Matches(InstalledPassword));

    // A password the user has changed since is never reset.
    QFile file(tarn::link::PasswordFilePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(tarn::link::EncodeInstalledLayout(tarn::link::StoredPasswordForm(QStringLiteral("OTHER"))));
    file.close();
    EXPECT_FALSE(EnsureInstalledPasswordFile().has_value());
    EXPECT_TRUE(tarn::link::ReadPasswordFile(tarn::link::PasswordFilePath()).stored.Matches(QStringLiteral("OTHER")));
}

} // namespace
