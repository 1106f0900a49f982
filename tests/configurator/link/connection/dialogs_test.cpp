/*
 * Drives the connection dialogs through real widgets with QTest key and mouse events. It checks
 * what the dialogs leave in the link and connection state, in the stored settings and in the bytes
 * a simulated regulator received. DialogsTest works on a temporary root with a password file
 * written in SetUp. WindowTest starts a simulated regulator on port 5 and builds its dialogs from
 * that regulator's context. ScriptedAnswerer stands in for message boxes and lists the ones each
 * step must show.
 */
#include "configurator/link/connection/change_password_dialog.h"
#include "configurator/link/connection/communications_dialog.h"
#include "configurator/link/connection/connection_state.h"
#include "configurator/link/connection/new_version_found_dialog.h"
#include "configurator/link/connection/password_dialog.h"
#include "configurator/link/connection/password_file.h"
#include "configurator/link/connection/port_settings_dialog.h"
#include "configurator/link/connection/registry_store.h"
#include "configurator/link/link_state.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/link/connection/support/connection_fixture.h"
#include "tests/configurator/link/connection/support/temporary_root.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

using namespace tarn::link;
using tarn::ui::ScriptedAnswerer;

namespace {

class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The password file is written before each test at the path the dialogs are given, so the
        // logon and change steps have a stored password to check against.
        path = PasswordFilePath();
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(EncodeInstalledLayout(QStringLiteral("QZM*****")));
    }
    TemporaryRoot root;
    QString path;
    LinkState link;
    ConnectionState connection;
};

TEST_F(DialogsTest, PasswordEnterLogsOnAndEscapeCancels)
{
    PasswordSettings settings{path, std::nullopt};
    {
        PasswordDialog dialog(link, connection, nullptr, settings);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Password "));
        EXPECT_EQ(dialog.passwordBox()->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.passwordBox()->maxLength(), 12);
        dialog.show();
        QTest::keyClicks(dialog.passwordBox(), QStringLiteral("qzm"));
        // The password is typed in lower case and still accepted. Return submits it, sets the
        // access level to "GLOBAL" and closes the dialog.
        QTest::keyClick(dialog.passwordBox(), Qt::Key_Return);
        EXPECT_EQ(link.AccessLevel, QStringLiteral("GLOBAL"));
        EXPECT_FALSE(dialog.isVisible());
    }
    PasswordDialog dialog(link, connection, nullptr, settings);
    dialog.show();
    // Escape leaves "Cancel" as the access level and closes the dialog.
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_EQ(link.AccessLevel, QStringLiteral("Cancel"));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DialogsTest, ChangePasswordOpensTheNewBoxesOnlyAfterTheOldPassword)
{
    connection.LogonPassword = QStringLiteral("QZM");
    ChangePasswordDialog dialog(connection, nullptr, path);
    dialog.show();
    // The new-password frame and the confirm box stay disabled until the old password has been
    // entered.
    EXPECT_FALSE(dialog.newFrame()->isEnabled());
    EXPECT_FALSE(dialog.confirmBox()->isEnabled());
    EXPECT_EQ(dialog.newBox()->maxLength(), 8);
    ScriptedAnswerer boxes;
    // These are the two boxes the change shows: one asking for the new password and one about
    // keeping it safe.
    boxes.expect(ChangePasswordController::EnterNewText(), QStringLiteral("TarnQ750"));
    boxes.expect(ChangePasswordController::KeepSafeText(), QStringLiteral("TarnQ750"));
    QTest::keyClicks(dialog.oldBox(), QStringLiteral("qzm"));
    QTest::keyClick(dialog.oldBox(), Qt::Key_Return);
    EXPECT_TRUE(dialog.newFrame()->isEnabled());
    QTest::keyClicks(dialog.newBox(), QStringLiteral("abc"));
    QTest::keyClick(dialog.newBox(), Qt::Key_Return);
    // The confirmation differs from the new entry only in case and still matches. The stored
    // password is the upper-case form.
    QTest::keyClicks(dialog.confirmBox(), QStringLiteral("ABC"));
    QTest::keyClick(dialog.confirmBox(), Qt::Key_Return);
    EXPECT_EQ(connection.LogonPassword, QStringLiteral("ABC"));
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(DialogsTest, NewVersionNoticeShowsTheFirmwareVersion)
{
    NewVersionFoundDialog dialog(QStringLiteral("1.07.00"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Tarn Q750 New Version Found"));
    EXPECT_EQ(dialog.versionLabel()->text(), QStringLiteral("1.07.00"));
    dialog.show();
    // cmdOK is found by its object name, so renaming the button breaks this test.
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdOK")), Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
}

// Each test gets a simulated regulator on port 5. SetUp stops with the simulator's error text if
// it did not start.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarn::test::RegSimOptions options;
        options.port = 5;
        c = std::make_unique<connection_test::Connection>(options);
        ASSERT_TRUE(c->sim.isRunning()) << c->sim.errorText().toStdString();
    }
    std::unique_ptr<connection_test::Connection> c;
};

TEST_F(WindowTest, CommunicationsDialogListsThePortsAndInitializes)
{
    SaveCommSetting(QStringLiteral("COM2"));
    CommunicationsDialog dialog(c->context());
    // The list has 99 entries and selects the stored port. Entry index i stands for COM(i+1),
    // which is why index 4 stores COM5 below.
    EXPECT_EQ(dialog.portList()->count(), 99);
    EXPECT_EQ(dialog.portList()->currentText(), QStringLiteral("COM2"));
    EXPECT_EQ(dialog.baudLabel()->text(), QStringLiteral("4800"));
    dialog.show();
    dialog.portList()->setCurrentIndex(4);
    // Setting the index does not emit activated, so the signal is raised by hand to run the store.
    emit dialog.portList()->activated(4);
    EXPECT_EQ(LoadCommSetting(), QStringLiteral("COM5"));
    ScriptedAnswerer boxes;
    // Initialize opens the port to the simulator and hides the dialog once it connects.
    QTest::mouseClick(dialog.initializeButton(), Qt::LeftButton);
    EXPECT_TRUE(c->link.CommPortOpen);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(WindowTest, PortSettingsDialogGreysTheRs485ControlsForRs232Ports)
{
    // The port is opened first so that Load runs against a live regulator.
    ASSERT_TRUE(c->openDirectly());
    PortSettingsDialog dialog(c->context());
    ScriptedAnswerer boxes;
    dialog.Load();
    dialog.show();
    // Port option 0 greys the parity and address controls. Choosing option 2 enables them and the
    // delay box.
    EXPECT_TRUE(dialog.portOption(0)->isChecked());
    EXPECT_FALSE(dialog.parityList()->isEnabled());
    EXPECT_FALSE(dialog.addressBox()->isEnabled());
    QTest::mouseClick(dialog.portOption(2), Qt::LeftButton);
    EXPECT_TRUE(dialog.parityList()->isEnabled());
    EXPECT_TRUE(dialog.delayBox()->isEnabled());
    dialog.baudList()->setCurrentIndex(1);
    dialog.parityList()->setCurrentIndex(1);
    dialog.stopBitsList()->setCurrentIndex(1);
    // Index 1 of each list picks 2400 baud, odd parity and 2 stop bits, while the data bits stay
    // at 8.
    EXPECT_EQ(dialog.controller().ChosenSettingsText(), QStringLiteral("2400,O,8,2"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("cmdOkay")), Qt::LeftButton);
    // OK sends the chosen settings as an S-COM2 command ending in CR. The data bits are not part
    // of that command.
    EXPECT_TRUE(c->heard().contains("S-COM2=2400,O,2\r"));
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
