/*
 * Drives the logon and change-password controllers against real password files under a temporary
 * root. Recording views stand in for the dialogs, and a scripted answerer expects each message box
 * by its text and title. Each test writes a file layout or none, sets a master suffix where
 * needed, and then calls Enter, Cancel, EnterOld or EnterConfirm. It then checks the link's access
 * level, the connection's logon password and master flag, the view calls and the file bytes. The
 * change tests log on again through the same helper to show that a stored new password opens the
 * next logon. A separate test plants pipes and other accounts' links where the file or its folders
 * belong, and expects the refusal to name the reason.
 */
#include "configurator/link/common/cls_registry.h"
#include "configurator/link/connection/change_password_controller.h"
#include "configurator/link/connection/connection_state.h"
#include "configurator/link/connection/password_controller.h"
#include "configurator/link/connection/password_file.h"
#include "configurator/link/link_state.h"
#include "platform/files/below_folder.h"
#include "platform/files/whole_file.h"
#include "tests/support/local_user.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/link/connection/support/temporary_root.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarn::link;
using tarn::ui::Answer;
using tarn::ui::ScriptedAnswerer;

namespace {

// Counts how often the controller empties the password box and closes the dialog, so tests can
// require exactly one unload, and a clear only on refusal.
class RecordingPasswordView : public PasswordView {
public:
    int cleared = 0;
    int unloaded = 0;
    void ClearBox() override { ++cleared; }
    void Unload() override { ++unloaded; }
};

// Keeps the last enabled state and focus it was given, and counts clears of the repeat box and
// hides; ClearBoxes is not recorded.
class RecordingChangeView : public ChangePasswordView {
public:
    // Starts enabled, so a test can see Activate shut the new-password boxes.
    bool newEnabled = true;
    Box focus = Box::Old;
    int confirmCleared = 0;
    int hidden = 0;
    void ClearBoxes() override {}
    void ClearConfirmBox() override { ++confirmCleared; }
    void SetNewPasswordEnabled(bool enabled) override { newEnabled = enabled; }
    void Focus(Box box) override { focus = box; }
    void Hide() override { ++hidden; }
};

// Creates the missing folders first, since the password file lies several folders below the
// temporary root.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as empty bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class LogonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Stops before any file is written if the temporary root could not be made.
        ASSERT_TRUE(root.isValid());
        settings.filePath = PasswordFilePath();
    }
    // Writes the installed layout of an eight-character stored form, such as "QZM*****", at the
    // settings' path.
    void install(const QString& storedForm) { writeFile(settings.filePath, EncodeInstalledLayout(storedForm)); }

    // Runs the dialog's Enter; a refusal must come with the wrong-password box.
    bool logon(const QString& typed, bool expectAccepted)
    {
        // The answerer lives only in this call, so a refusal's box must be shown within it, and no
        // box is expected when the logon is accepted.
        ScriptedAnswerer boxes;
        if (!expectAccepted)
            boxes.expect(PasswordController::WrongPasswordText(), QStringLiteral("TarnQ750"));
        RecordingPasswordView view;
        PasswordController controller(link, connection, view, settings);
        // Cleared first, so that an access level left by an earlier call in the same test cannot
        // pass for acceptance.
        link.AccessLevel.clear();
        controller.Enter(typed);
        return link.AccessLevel == QStringLiteral("GLOBAL");
    }

    TemporaryRoot root;
    PasswordSettings settings;
    LinkState link;
    ConnectionState connection;
};

// One logon row: the stored form to write (or no file), the master suffix (or none), what is
// typed, whether it opens, whether it counts as a master logon, and the logon password kept on
// success.
struct LogonCase {
    const char* installedForm; // nullptr: no password file
    const char* suffix;        // nullptr: master form off
    const char* typed;
    bool accepted;
    bool master;
    const char* logonPassword;
};

class LogonTableTest : public LogonTest, public ::testing::WithParamInterface<LogonCase> {};

TEST_P(LogonTableTest, AcceptsOrRefuses)
{
    const LogonCase& c = GetParam();
    if (c.installedForm)
        install(QString::fromLatin1(c.installedForm));
    if (c.suffix)
        settings.masterSuffix = QString::fromLatin1(c.suffix);
    ScriptedAnswerer boxes;
    if (!c.accepted)
        boxes.expect(PasswordController::WrongPasswordText(), QStringLiteral("TarnQ750"), Answer::Ok);
    RecordingPasswordView view;
    PasswordController controller(link, connection, view, settings);
    controller.Enter(QString::fromLatin1(c.typed));

    // Refusal sets the access level to "Input Error" rather than leaving it empty.
    EXPECT_EQ(link.AccessLevel, c.accepted ? QStringLiteral("GLOBAL") : QStringLiteral("Input Error"));
    EXPECT_EQ(connection.MasterLogon, c.master);
    // The dialog closes once whether the password is accepted or refused, and only a refusal
    // empties the box.
    EXPECT_EQ(view.unloaded, 1);
    EXPECT_EQ(view.cleared, c.accepted ? 0 : 1);
    if (c.accepted) {
        // On success the kept password is the stored one, upper-cased and without filling. Typing
        // "qzm" keeps "QZM", and "qzmmast" with suffix MAST also keeps "QZM".
        EXPECT_EQ(connection.LogonPassword, QString::fromLatin1(c.logonPassword));
    } else {
        EXPECT_TRUE(connection.LogonPassword.isEmpty());
        ASSERT_FALSE(boxes.shown().empty());
        EXPECT_EQ(boxes.last().icon, tarn::ui::Icon::Information);
    }
}

// With no file an empty entry still fails, unlike the "********" row, where an empty stored
// password admits an empty entry.
INSTANTIATE_TEST_SUITE_P(
    Table, LogonTableTest,
    ::testing::Values(
        LogonCase{"QZM*****", nullptr, "QZM", true, false, "QZM"},       // the installed layout
        LogonCase{"QZM*****", nullptr, "qzm", true, false, "QZM"},       // letter case ignored
        LogonCase{"QZM*****", nullptr, " QZM", false, false, ""},        // typed text is not trimmed
        LogonCase{"QZM*****", nullptr, "QZMX", false, false, ""},
        LogonCase{"QZM*****", nullptr, "", false, false, ""},
        LogonCase{"QZM*****", nullptr, "QZMMAST", false, false, ""},     // master form off by default
        LogonCase{"QZM*****", "MAST", "qzmmast", true, true, "QZM"},     // master form with the setting
        LogonCase{"QZM*****", "MAST", "QZMmast", true, true, "QZM"},
        LogonCase{"QZM*****", "MAST", "MAST", false, false, ""},         // suffix alone needs a missing file
        LogonCase{"********", nullptr, "", true, false, ""},             // an empty stored password
        LogonCase{"AbCdEfGh", nullptr, "abcdefgh", true, false, "ABCDEFGH"},
        LogonCase{nullptr, nullptr, "", false, false, ""},               // no file: nothing opens
        LogonCase{nullptr, nullptr, "QZM", false, false, ""},
        LogonCase{nullptr, "MAST", "mast", true, true, ""},              // no file: the suffix alone
        LogonCase{nullptr, "MAST", "", false, false, ""}));

TEST_F(LogonTest, DamagedFileIsReportedAndOpensNothing)
{
    // Keeping the first 3 * 18 bytes leaves three whole lines, so the box must give the file's
    // path with the eight-lines reason.
    writeFile(settings.filePath, EncodeInstalledLayout(QStringLiteral("QZM*****")).left(3 * 18));
    settings.masterSuffix = QStringLiteral("MAST");
    ScriptedAnswerer boxes;
    boxes.expect(PasswordController::UnusableFileText(settings.filePath, QStringLiteral("it does not have eight lines")),
                 QStringLiteral("TarnQ750"));
    RecordingPasswordView view;
    PasswordController controller(link, connection, view, settings);
    controller.Enter(QStringLiteral("QZM"));
    EXPECT_EQ(link.AccessLevel, QStringLiteral("Input Error"));
}

// A password file that is there but refused is named with the reason, never taken for
// a missing one (which would call the right password wrong).
TEST_F(LogonTest, ARefusedFileIsNamedWithItsReason)
{
    // Planting a link owned by another account needs lchown to a different uid, which needs root
    // here; the cases that need it are skipped otherwise.
    const bool asRoot = ::geteuid() == 0;
    const tarn::testing::LocalUser owner(QStringLiteral("l"));
    const QString file = settings.filePath;
    const QString folder = QFileInfo(file).path();            // .../Tallis/TarnQ750
    const QString tallis = QFileInfo(folder).path();          // the folder a link takes over
    const QString elsewhere = root.path() + QStringLiteral("/elsewhere");
    // Makes a symbolic link and gives it to the other account with lchown, which changes the owner
    // of the link itself rather than of its target.
    const auto foreignLink = [&](const QString& target, const QString& at) {
        ASSERT_TRUE(QFile::link(target, at));
        ASSERT_EQ(::lchown(QFile::encodeName(at).constData(), owner.uid(), owner.gid()), 0);
    };
    // Where a link leads, a file that would take the right password.
    writeFile(elsewhere + QStringLiteral("/TarnQ750/Confirm.ini"), EncodeInstalledLayout(QStringLiteral("QZM*****")));
    // The reason expected for a link owned by the other account's uid; each case puts the name of
    // the entry carrying the link in front of it.
    const QString linkRefused = tarn::files::ForeignLinkText(owner.uid());
    struct Case {
        const char* name;
        bool needsRoot;
        std::function<void()> plant;
        QString reason;
    };
    // Each case plants one obstacle: a named pipe at the file, a foreign link at the file that
    // leads to the accepting file elsewhere, or a foreign link in place of the folder two levels
    // up. Each must give its own reason, never a wrong-password answer.
    const QList<Case> cases{
        {"a pipe at the file", false,
         [&] {
             QDir().mkpath(folder);
             ASSERT_EQ(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
         },
         tarn::files::NotARegularFileText()},
        {"another account's link at the file", true,
         [&] {
             QDir().mkpath(folder);
             foreignLink(elsewhere + QStringLiteral("/TarnQ750/Confirm.ini"), file);
         },
         QStringLiteral("Confirm.ini: ") + linkRefused},
        {"another account's link at its folder's folder", true, [&] { foreignLink(elsewhere, tallis); },
         QStringLiteral("Tallis: ") + linkRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && (!asRoot || !owner.exists()))
            continue; // a second account needs root
        // Clears what an earlier case planted, whether a real folder or a link in its place, so
        // each case starts from nothing.
        QDir(tallis).removeRecursively();
        QFile::remove(tallis);
        c.plant();
        ScriptedAnswerer boxes;
        boxes.expect(PasswordController::UnusableFileText(file, c.reason), QStringLiteral("TarnQ750"));
        RecordingPasswordView view;
        PasswordController controller(link, connection, view, settings);
        // The typed "QZM" would be right for the file behind the links, so an acceptance here
        // would mean a link had been followed.
        controller.Enter(QStringLiteral("QZM"));
        EXPECT_EQ(link.AccessLevel, QStringLiteral("Input Error"));
    }
}

TEST_F(LogonTest, CancelLeavesCancel)
{
    RecordingPasswordView view;
    PasswordController controller(link, connection, view, settings);
    // Cancel needs no password file; it only sets the access level and closes the dialog once.
    controller.Cancel();
    EXPECT_EQ(link.AccessLevel, QStringLiteral("Cancel"));
    EXPECT_EQ(view.unloaded, 1);
}

TEST_F(LogonTest, MasterSuffixComesFromTheMachineSettingWhenWellFormed)
{
    // With nothing stored, the machine setting gives no suffix.
    EXPECT_FALSE(PasswordSettings::FromMachine().masterSuffix);
    const clsRegistry registry;
    const QString key = QStringLiteral("Software\\Tallis\\TarnQ750");
    const QString machine = QStringLiteral("HKEY_LOCAL_MACHINE");
    // Each of these must give no suffix: empty, lower case, three or five letters, or a digit
    // among the letters. Four upper-case letters, as in "WXYZ", are taken.
    for (const char* bad : {"", "mast", "MAS", "MASTE", "MA1T"}) {
        ASSERT_FALSE(registry.SaveValue(key, QStringLiteral("MasterSuffix"), QString::fromLatin1(bad), machine, true));
        EXPECT_FALSE(PasswordSettings::FromMachine().masterSuffix) << bad;
    }
    ASSERT_FALSE(registry.SaveValue(key, QStringLiteral("MasterSuffix"), QStringLiteral("WXYZ"), machine, true));
    EXPECT_EQ(PasswordSettings::FromMachine().masterSuffix, QStringLiteral("WXYZ"));
    // Reading the machine settings also yields the same file path the fixture uses.
    EXPECT_EQ(PasswordSettings::FromMachine().filePath, settings.filePath);
}

TEST_F(LogonTest, FileIsFoundWhateverTheLetterCaseOfItsFolders)
{
    // Goes up two levels from the file's folder, then rebuilds the two folders and the file name
    // in other letter cases.
    const QString common = QFileInfo(settings.filePath).path() + QStringLiteral("/../..");
    const QString oddCase = QDir::cleanPath(common) + QStringLiteral("/TALLIS/tarnq750/CONFIRM.INI");
    writeFile(oddCase, EncodeInstalledLayout(QStringLiteral("QZM*****")));
    // PasswordFilePath must find the differently cased entries rather than name a path that does
    // not exist.
    EXPECT_TRUE(QFileInfo(PasswordFilePath()).isFile());
}

class ChangePasswordTest : public LogonTest {
protected:
    void SetUp() override
    {
        LogonTest::SetUp();
        // A known logon password lets tests check that it is kept on failure, and replaced by the
        // new upper-cased password on success.
        connection.LogonPassword = QStringLiteral("QZM");
    }
    RecordingChangeView view;
};

TEST_F(ChangePasswordTest, WrongOldPasswordKeepsTheNewFieldsShut)
{
    install(QStringLiteral("QZM*****"));
    ChangePasswordController controller(connection, view, settings.filePath);
    // Activate keeps the new-password boxes disabled until an old password is accepted.
    controller.Activate();
    EXPECT_FALSE(view.newEnabled);
    ScriptedAnswerer boxes;
    boxes.expect(ChangePasswordController::WrongOldText(), QStringLiteral("TarnQ750"));
    // A wrong old password keeps focus on the old box; boxes.verify then requires that box to have
    // been shown before the next one is expected.
    controller.EnterOld(QStringLiteral("QZN"));
    EXPECT_FALSE(view.newEnabled);
    EXPECT_EQ(view.focus, ChangePasswordView::Box::Old);
    boxes.verify();
    boxes.expect(ChangePasswordController::EnterNewText(), QStringLiteral("TarnQ750"));
    // Lower-case "qzm" is accepted as the old password, which enables the new boxes and moves
    // focus to them.
    controller.EnterOld(QStringLiteral("qzm"));
    EXPECT_TRUE(view.newEnabled);
    EXPECT_EQ(view.focus, ChangePasswordView::Box::New);
}

TEST_F(ChangePasswordTest, MismatchEmptiesTheRepeatedBoxAndWritesNothing)
{
    install(QStringLiteral("QZM*****"));
    const QByteArray before = readFile(settings.filePath);
    ChangePasswordController controller(connection, view, settings.filePath);
    ScriptedAnswerer boxes;
    boxes.expect(ChangePasswordController::MismatchText(), QStringLiteral("TarnQ750"));
    // A mismatch returns false, empties and focuses only the repeat box, and leaves the file bytes
    // and the logon password as they were.
    EXPECT_FALSE(controller.EnterConfirm(QStringLiteral("new1"), QStringLiteral("new2")));
    EXPECT_EQ(view.confirmCleared, 1);
    EXPECT_EQ(view.focus, ChangePasswordView::Box::Confirm);
    EXPECT_EQ(readFile(settings.filePath), before);
    EXPECT_EQ(connection.LogonPassword, QStringLiteral("QZM"));
}

TEST_F(ChangePasswordTest, NewPasswordIsStoredHashedAndOpensTheNextLogon)
{
    install(QStringLiteral("QZM*****"));
    ChangePasswordController controller(connection, view, settings.filePath);
    {
        ScriptedAnswerer boxes;
        boxes.expect(ChangePasswordController::KeepSafeText(), QStringLiteral("TarnQ750"));
        // The two entries differ only in letter case and still count as equal; the new logon
        // password is kept upper-cased as "TIDE42".
        EXPECT_TRUE(controller.EnterConfirm(QStringLiteral("Tide42"), QStringLiteral("tide42")));
    }
    EXPECT_EQ(view.hidden, 1);
    EXPECT_EQ(connection.LogonPassword, QStringLiteral("TIDE42"));

    const QByteArray bytes = readFile(settings.filePath);
    // After a change the file is in the hashed layout, even though it held the installed layout
    // before.
    EXPECT_TRUE(bytes.startsWith("Scheme=PBKDF2-SHA256\r\n"));
    EXPECT_FALSE(bytes.toUpper().contains("TIDE42"));
    const std::optional<StoredPassword> stored = ParsePasswordFile(bytes);
    ASSERT_TRUE(stored);
    // A change writes PasswordHashIterations, which is checked apart from the minimum used in the
    // hand-built layouts.
    EXPECT_EQ(stored->iterations, PasswordHashIterations);

    EXPECT_TRUE(logon(QStringLiteral("tide42"), true));
    // The old password must now be refused, so the installed layout has been fully replaced.
    EXPECT_FALSE(logon(QStringLiteral("QZM"), false));
}

TEST_F(ChangePasswordTest, TwoChangesOfTheSamePasswordUseDifferentSalts)
{
    install(QStringLiteral("QZM*****"));
    ChangePasswordController controller(connection, view, settings.filePath);
    ScriptedAnswerer boxes;
    boxes.expect(ChangePasswordController::KeepSafeText(), QStringLiteral("TarnQ750"));
    boxes.expect(ChangePasswordController::KeepSafeText(), QStringLiteral("TarnQ750"));
    controller.EnterConfirm(QStringLiteral("same"), QStringLiteral("same"));
    const QByteArray first = readFile(settings.filePath);
    controller.EnterConfirm(QStringLiteral("same"), QStringLiteral("same"));
    // Writing the same password twice gives different file bytes, which shows a new salt each
    // time.
    EXPECT_NE(readFile(settings.filePath), first);
}

TEST_F(ChangePasswordTest, EmptyNewPasswordLetsAnEmptyEntryIn)
{
    install(QStringLiteral("QZM*****"));
    ChangePasswordController controller(connection, view, settings.filePath);
    {
        ScriptedAnswerer boxes;
        boxes.expect(ChangePasswordController::KeepSafeText(), QStringLiteral("TarnQ750"));
        // Two empty entries count as a match, and the stored hash of an empty password then admits
        // an empty logon.
        controller.EnterConfirm(QString(), QString());
    }
    EXPECT_TRUE(logon(QString(), true));
}

TEST_F(ChangePasswordTest, MasterFormFollowsAChangedPassword)
{
    install(QStringLiteral("QZM*****"));
    settings.masterSuffix = QStringLiteral("MAST");
    ChangePasswordController controller(connection, view, settings.filePath);
    {
        ScriptedAnswerer boxes;
        boxes.expect(ChangePasswordController::KeepSafeText(), QStringLiteral("TarnQ750"));
        controller.EnterConfirm(QStringLiteral("abc"), QStringLiteral("abc"));
    }
    // The master form works with a hashed password too: "abcmast" with suffix MAST logs on as
    // master with logon password "ABC".
    EXPECT_TRUE(logon(QStringLiteral("abcmast"), true));
    EXPECT_TRUE(connection.MasterLogon);
    EXPECT_EQ(connection.LogonPassword, QStringLiteral("ABC"));
}

TEST_F(ChangePasswordTest, ChangeWithoutAPasswordFileIsReportedNotConfirmed)
{
    ChangePasswordController controller(connection, view, settings.filePath);
    ScriptedAnswerer boxes;
    // With no file, the change is reported as not stored, and the missing path is given as the
    // reason.
    boxes.expect(ChangePasswordController::NotStoredText(
                     QStringLiteral("the password file %1 does not exist").arg(settings.filePath)),
                 QStringLiteral("TarnQ750"));
    EXPECT_FALSE(controller.EnterConfirm(QStringLiteral("abc"), QStringLiteral("abc")));
    // The dialog stays open, the logon password is unchanged, and no file is created.
    EXPECT_EQ(view.hidden, 0);
    EXPECT_EQ(connection.LogonPassword, QStringLiteral("QZM"));
    EXPECT_FALSE(QFileInfo::exists(settings.filePath));
}

TEST_F(ChangePasswordTest, CancelLeavesTheFileAlone)
{
    install(QStringLiteral("QZM*****"));
    const QByteArray before = readFile(settings.filePath);
    ChangePasswordController controller(connection, view, settings.filePath);
    // Cancel hides the dialog once and leaves the installed file unchanged, byte for byte.
    controller.Cancel();
    EXPECT_EQ(view.hidden, 1);
    EXPECT_EQ(readFile(settings.filePath), before);
}

} // namespace
