/*
 * Checks the unit port text parser and command builder on their own, then drives
 * PortSettingsController against a simulated regulator over a real connection. Each fixture starts
 * the simulator, opens the connection directly, and builds the controller on that connection's
 * context with a recording view. The SendPortSettings tests read what the simulator heard and its
 * dumped port state. The Load, select, Ok and Cancel tests also read and write the device settings
 * kept in the current user's registry store. Faults set on the simulator make it reject matching
 * commands or stay silent on them.
 */
#include "configurator/link/common/cls_registry.h"
#include "configurator/link/connection/port_settings_controller.h"
#include "configurator/link/connection/registry_store.h"
#include "configurator/link/connection/unit_port_settings.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/link/connection/support/connection_fixture.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace tarn::link;
using connection_test::Connection;
using connection_test::RecordingPortSettingsView;
using tarn::ui::ScriptedAnswerer;

namespace {

constexpr int SimPort = 4;

// A text for ParseUnitPortSettings and whether it must parse; a refused text must also come with a
// reason, and an accepted one with none.
struct TextCase {
    const char* text;
    bool allowed;
};

class UnitPortTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(UnitPortTextTest, OnlyTheDialogsFormIsAllowed)
{
    QString why;
    const auto parsed = ParseUnitPortSettings(QString::fromLatin1(GetParam().text), &why);
    EXPECT_EQ(parsed.has_value(), GetParam().allowed) << GetParam().text;
    EXPECT_EQ(why.isEmpty(), GetParam().allowed);
}

// Only baud,parity,8,stop parses, with parity N, E or O in upper case and one or two stop bits.
// Any blank or line end, a leading zero, a missing or extra field, other data bits, 1.5 stop bits
// or a baud of 38400 is refused.
INSTANTIATE_TEST_SUITE_P(Table, UnitPortTextTest,
                         ::testing::Values(TextCase{"9600,E,8,2", true}, TextCase{"1200,N,8,1", true},
                                           TextCase{"19200,O,8,1", true},
                                           TextCase{"9600,E,8,2\rEdit cnf 1=5", false}, // a second command
                                           TextCase{"9600,E,8,2\n", false}, TextCase{"9600,E,8,2 ", false},
                                           TextCase{" 9600,E,8,2", false}, TextCase{"9600,e,8,2", false},
                                           TextCase{"9600,X,8,2", false}, TextCase{"9600,E,7,2", false},
                                           TextCase{"9600,E,8,1.5", false}, TextCase{"38400,N,8,1", false},
                                           TextCase{"09600,N,8,1", false}, TextCase{"9600,E,8", false},
                                           TextCase{"9600,E,8,2,1", false}, TextCase{"", false}));

TEST(UnitPortCommand, TakesWhatEachPortNeeds)
{
    // Dereferenced directly, since the table above accepts this text.
    const UnitPortSettings s = *ParseUnitPortSettings(QStringLiteral("9600,E,8,2"));
    // Ports 0 and 1 take only the baud, port 2 takes baud, parity and stop bits without the data
    // bits, and port 3 gives no command at all.
    EXPECT_EQ(UnitPortCommand(0, s), QStringLiteral("S-COM0=9600"));
    EXPECT_EQ(UnitPortCommand(1, s), QStringLiteral("S-COM1=9600"));
    EXPECT_EQ(UnitPortCommand(2, s), QStringLiteral("S-COM2=9600,E,2"));
    EXPECT_TRUE(UnitPortCommand(3, s).isEmpty());
}

class PortSettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        tarn::test::RegSimOptions options;
        options.port = SimPort;
        // Connection starts the simulator with these options; SetUp stops with the simulator's
        // error text if it is not running.
        c = std::make_unique<Connection>(options);
        ASSERT_TRUE(c->sim.isRunning()) << c->sim.errorText().toStdString();
        ASSERT_TRUE(c->openDirectly());
        // The controller is built only after the connection is open, on that connection's context.
        controller = std::make_unique<PortSettingsController>(c->context(), view);
    }
    void setDevCommPort(const QString& text)
    {
        // Writes DevCommPort as raw text, so tests can give forms such as " 2 " that Load must
        // still read.
        ASSERT_FALSE(clsRegistry().SaveValue(RegistryBaseKey + QStringLiteral("\\Device"),
                                             QStringLiteral("DevCommPort"), text,
                                             QStringLiteral("HKEY_CURRENT_USER"), true));
    }
    // The ports object from the simulator's state dump, holding keys such as com2, com1Baud and
    // modbusAddress.
    QJsonObject simPorts() { return c->sim.dumpState().value(QStringLiteral("ports")).toObject(); }

    std::unique_ptr<Connection> c;
    RecordingPortSettingsView view;
    std::unique_ptr<PortSettingsController> controller;
};

TEST_F(PortSettingsTest, Rs485SettingsGoOutWithoutTheDataBitsThenTheModbusValues)
{
    ScriptedAnswerer boxes;
    c->link.ModbusAddress = 17;
    c->link.ModbusDelay = 50;
    // On port 2 with "9600,E,8,2" the unit hears a ver command, then S-COM2=9600,E,2, then
    // SG-MODBUS2=17,50 built from the link's Modbus address and delay.
    EXPECT_TRUE(controller->SendPortSettings(2, QStringLiteral("9600,E,8,2")));
    const QByteArray heard = c->heard();
    EXPECT_TRUE(heard.contains("S-COM2=9600,E,2\r")) << heard.constData();
    EXPECT_LT(heard.indexOf("ver\r"), heard.indexOf("S-COM2="));
    EXPECT_LT(heard.indexOf("S-COM2="), heard.indexOf("SG-MODBUS2=17,50\r"));
    EXPECT_EQ(c->link.AccessLevel, QStringLiteral("GLOBAL"));
    const QJsonObject ports = simPorts();
    EXPECT_EQ(ports.value(QStringLiteral("com2")).toString(), QStringLiteral("9600,E,2"));
    EXPECT_EQ(ports.value(QStringLiteral("modbusAddress")).toInt(), 17);
}

TEST_F(PortSettingsTest, TextWithALineEndIsRefusedAndNothingIsSent)
{
    ScriptedAnswerer boxes;
    // The reason names the stop bits because the fourth field reads "2\rEdit cnf 1=5", which is
    // neither 1 nor 2.
    boxes.expect(PortSettingsController::RefusedText(
                     QStringLiteral("the stop bits are not 1 or 2")),
                 QStringLiteral("Input Error"));
    EXPECT_FALSE(controller->SendPortSettings(2, QStringLiteral("9600,E,8,2\rEdit cnf 1=5")));
    // Give anything that was written time to reach the simulator before looking.
    c->exchange.Delay(200);
    EXPECT_TRUE(c->heard().isEmpty()) << c->heard().constData();
    // The embedded edit command must not have changed item 1 of cnf in the simulator.
    EXPECT_EQ(c->sim.item(QStringLiteral("cnf"), 1), c->sim.item(QStringLiteral("cnf"), 1, true));
}

TEST_F(PortSettingsTest, SecondRs232PortTakesOnlyTheBaud)
{
    ScriptedAnswerer boxes;
    EXPECT_TRUE(controller->SendPortSettings(1, QStringLiteral("2400,N,8,1")));
    EXPECT_TRUE(c->heard().contains("S-COM1=2400\r"));
    // Port 1 is sent no Modbus command.
    EXPECT_FALSE(c->heard().contains("SG-MODBUS2"));
    EXPECT_EQ(simPorts().value(QStringLiteral("com1Baud")).toInt(), 2400);
}

TEST_F(PortSettingsTest, FrontPortChangeMovesThePcPortToTheNewSpeed)
{
    ScriptedAnswerer boxes;
    EXPECT_TRUE(controller->SendPortSettings(0, QStringLiteral("9600,N,8,1")));
    EXPECT_TRUE(c->heard().contains("S-COM0=9600\r"));
    // After a port 0 change, both the link's recorded unit baud and the local port's settings take
    // the new speed.
    EXPECT_EQ(c->link.UnitBaud, QStringLiteral("9600"));
    EXPECT_EQ(c->holder.port().settings(), QStringLiteral("9600,N,8,1"));
    // The regulator answers at its new speed.
    const QString reply = c->exchange.SendCommand(QStringLiteral("gf-ver"), QStringLiteral(">"), 1500).text;
    EXPECT_TRUE(reply.contains(QLatin1String("Tarn Q750"))) << reply.toStdString();
}

TEST_F(PortSettingsTest, FrontPortFollowsEvenWhenTheRegulatorRefuses)
{
    // The simulator rejects any command matching S-COM0*, so the box gives ERROR as the change
    // return.
    ASSERT_TRUE(c->sim.setFault(QStringLiteral("mode=reject;match=S-COM0*")));
    ScriptedAnswerer boxes;
    boxes.expect(PortSettingsController::ChangeReturnText(QStringLiteral("ERROR")), QStringLiteral("ERROR"));
    EXPECT_FALSE(controller->SendPortSettings(0, QStringLiteral("19200,N,8,1")));
    // The local port still moves to 19200 even though the send returns false.
    EXPECT_EQ(c->holder.port().settings(), QStringLiteral("19200,N,8,1"));
}

TEST_F(PortSettingsTest, ModbusValuesOutOfRangeAreReported)
{
    // An address of 250 brings the not-changed box, yet the port text is still applied as
    // 4800,O,1.
    c->link.ModbusAddress = 250;
    ScriptedAnswerer boxes;
    boxes.expect(PortSettingsController::NotChangedText(), QStringLiteral("ERROR COMMAND"));
    EXPECT_FALSE(controller->SendPortSettings(2, QStringLiteral("4800,O,8,1")));
    EXPECT_EQ(simPorts().value(QStringLiteral("com2")).toString(), QStringLiteral("4800,O,1"));
}

TEST_F(PortSettingsTest, SilentRegulatorGivesTheChangeReturnAndNoModbusCommand)
{
    ASSERT_TRUE(c->sim.setFault(QStringLiteral("mode=silent;match=S-COM2*")));
    // A short reply timeout keeps the wait on the silent simulator brief, and the box then reports
    // TIMEOUT.
    c->link.ReplyTimeoutMs = 300;
    ScriptedAnswerer boxes;
    boxes.expect(PortSettingsController::ChangeReturnText(QStringLiteral("TIMEOUT")), QStringLiteral("ERROR"));
    EXPECT_FALSE(controller->SendPortSettings(2, QStringLiteral("9600,E,8,2")));
    EXPECT_FALSE(c->heard().contains("SG-MODBUS2="));
}

TEST_F(PortSettingsTest, LoadForTheRs485PortShowsStoredSettingsAndAsksForModbusValues)
{
    // Blanks around the port number are accepted, which gives option 2 and enables the RS-485
    // fields.
    setDevCommPort(QStringLiteral(" 2 "));
    SaveDeviceCommSetting(2, QStringLiteral("19200,E,8,2"));
    c->link.ModbusAddress = 0;
    c->link.ModbusDelay = 0;
    ScriptedAnswerer boxes;
    controller->Load();
    EXPECT_EQ(view.option, 2);
    EXPECT_TRUE(view.rs485Enabled);
    // The entries are list indexes: 19200 gives baud index 4, parity E index 2, eight data bits
    // index 0 and two stop bits index 1.
    EXPECT_EQ(view.entries, (QList<int>{4, 2, 0, 1}));
    // Zero Modbus values are shown as 200 and 20, and the address is also written back to the
    // link.
    EXPECT_EQ(view.modbus, (QList<int>{200, 20}));
    EXPECT_EQ(c->link.ModbusAddress, 200);
    EXPECT_EQ(c->connection.UnitPortIndex, 2);
}

TEST_F(PortSettingsTest, Rs232PortForcesNoParityAndOneStopBitAndUnknownBaudSelectsTheFirst)
{
    SaveDeviceCommSetting(0, QStringLiteral("38400,E,8,2"));
    ScriptedAnswerer boxes;
    controller->Load(); // DevCommPort missing: port 0
    EXPECT_EQ(view.option, 0);
    EXPECT_FALSE(view.rs485Enabled);
    EXPECT_EQ(view.entries, (QList<int>{0, 2, 0, 1})); // as stored, after the option's reset
    EXPECT_TRUE(view.modbus.isEmpty());
    EXPECT_FALSE(c->heard().contains("SG-MODBUS2"));
    // Clicking port 1 resets parity and stop bits to their first entries, and the unknown 38400
    // baud stays at index 0.
    controller->ClickPort(1);
    EXPECT_EQ(view.entries, (QList<int>{0, 0, 0, 0}));
    EXPECT_FALSE(view.rs485Enabled);
    // Only port 2 enables the RS-485 fields.
    controller->ClickPort(2);
    EXPECT_TRUE(view.rs485Enabled);
}

TEST_F(PortSettingsTest, OkStoresAndSendsWhatTheUserChose)
{
    setDevCommPort(QStringLiteral("2"));
    ScriptedAnswerer boxes;
    controller->Load();
    controller->SelectBaud(3);   // 9600
    controller->SelectParity(2); // Even
    controller->SelectStopBits(1);
    controller->SetModbusAddress(33);
    controller->SetModbusDelay(40);
    // The chosen indexes build "9600,E,8,2": baud index 3, parity index 2, and stop bits index 1,
    // which means two.
    EXPECT_EQ(controller->ChosenSettingsText(), QStringLiteral("9600,E,8,2"));
    // Ok closes the dialog, stores the text under the selected port, and sends both the port
    // command and the Modbus command.
    controller->Ok();
    EXPECT_EQ(view.unloaded, 1);
    EXPECT_EQ(LoadDeviceCommSetting(2, QStringLiteral("none")), QStringLiteral("9600,E,8,2"));
    EXPECT_TRUE(c->heard().contains("S-COM2=9600,E,2\r"));
    EXPECT_TRUE(c->heard().contains("SG-MODBUS2=33,40\r"));
    EXPECT_EQ(LoadDevCommPort(), QStringLiteral("2")); // the dialog never changes it
}

TEST_F(PortSettingsTest, CancelStoresAndSendsNothing)
{
    setDevCommPort(QStringLiteral("1"));
    ScriptedAnswerer boxes;
    controller->Load();
    controller->SelectBaud(4);
    controller->Cancel();
    EXPECT_EQ(view.unloaded, 1);
    // The read returns the default it was given, which shows that nothing was stored for port 1.
    EXPECT_EQ(LoadDeviceCommSetting(1, QStringLiteral("4800,N,8,1")), QStringLiteral("4800,N,8,1"));
    EXPECT_FALSE(c->heard().contains("S-COM"));
}

} // namespace
