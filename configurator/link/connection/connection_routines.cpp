/*
 * Holds the steps of opening and closing the regulator connection: DetectUnitBaud, CheckUnitModel
 * and ReadUnitVersion, then CloseCommunications when the open fails or the connection ends. Each
 * step records what it learns in the shared LinkState and ConnectionState: the baud, the model,
 * the firmware version and the compatibility level. ParseFirmwareVersion reads a version reply
 * without touching the port.
 */
#include "configurator/link/connection/connection_routines.h"

#include "configurator/link/common/text_routines.h"
#include "configurator/link/common/timing.h"
#include "configurator/link/connection/connection_state.h"
#include "configurator/link/exchange_flags.h"
#include "configurator/link/link_state.h"
#include "configurator/link/main_window_services.h"
#include "configurator/link/screen_number.h"
#include "configurator/link/port_holder.h"
#include "configurator/link/protocol.h"
#include "configurator/link/regulator_link.h"
#include "configurator/link/wait_box.h"
#include "platform/ui/busy_pointer.h"
#include "platform/ui/message_box.h"

namespace tarn::link {

namespace {

// A leading decimal number, 0 when there is none.
int leadingNumber(const QString& text)
{
    // Stops at the first non-digit: "12a" gives 12 and "a1" gives 0.
    int value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            break;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

} // namespace

std::optional<FirmwareVersion> ParseFirmwareVersion(const QString& reply)
{
    // A reply without the prompt character is treated as incomplete and gives no version.
    if (!reply.contains(QLatin1Char('>')))
        return std::nullopt;
    const QString line = GetDelimitedField(reply, QStringLiteral("\n"), 3);
    const qsizetype marker = line.indexOf(QLatin1String("VER "));
    // Takes the 13 characters after "VER ", or from index 3 when that marker is missing.
    const QString v = marker >= 0 ? line.mid(marker + 4, 13) : line.mid(3, 13);
    FirmwareVersion out;
    out.version = v.left(7);
    // A point at index 10 marks the compatibility number in the next two characters. For example,
    // v = "1234567xxx.05" gives version "1234567" and compatibility 5. Without the point,
    // compatibility stays empty.
    if (v.size() >= 11 && v[10] == QLatin1Char('.'))
        out.compatibility = leadingNumber(v.mid(11, 2));
    return out;
}

bool ConnectionRoutines::DetectUnitBaud()
{
    tarn::serial::SerialPort& port = c_.holder.port();
    // 4800 is tried before 9600. Each try clears old input, sets no parity, 8 data bits and 1 stop
    // bit, sends a read line and waits BaudProbeWaitMs.
    for (const char* baud : {"4800", "9600"}) {
        c_.link.ReplyBuffer.clear();
        port.discardInput();
        port.setSettings(QStringLiteral("%1,N,8,1").arg(QLatin1String(baud)));
        c_.link.UnitBaud = QLatin1String(baud);
        c_.exchange.WriteStraight(StraightLineBytes(QStringLiteral("read cnf 1=")));
        c_.exchange.Delay(tarn::timing().BaudProbeWaitMs);
        const QByteArray answer = port.input();
        // Either a prompt or a "?" reply shows that the regulator understood the line at this
        // speed.
        if (answer.contains('>') || answer.contains('?'))
            return true;
    }
    // After both speeds fail, the port is closed here and UnitBaud is left at "9600".
    c_.link.CommPortOpen = false;
    tarn::ui::Beep();
    tarn::ui::MessageBox(NotRespondingText(), QStringLiteral("Communication Error"), tarn::ui::Icon::Information);
    port.close();
    return false;
}

bool ConnectionRoutines::CheckUnitModel()
{
    const CommBusyRun run(c_.link);
    bool known = false;
    // Up to two tries; the second runs only when the first reply named neither model.
    for (int attempt = 0; attempt < 2 && !known; ++attempt) {
        const QString reply = c_.exchange.SendCommand(QStringLiteral("GF-VER"), Prompt, c_.link.ReplyTimeoutMs).text;
        // The variant's name holds the plain one, so it is looked for first.
        if (reply.contains(QLatin1String("Tarn Q750-A"))) {
            c_.link.UnitIsModelA = true;
            known = true;
        } else if (reply.contains(QLatin1String("Tarn Q750"))) {
            c_.link.UnitIsModelA = false;
            known = true;
        }
    }
    if (known)
        c_.connection.ModelLayoutPending = ModelLayoutAllScreens;
    return known;
}

void ConnectionRoutines::ReadUnitVersion()
{
    const Timing& t = tarn::timing();
    c_.holder.setTerminalMode(false);
    ExchangeReply reply;
    // Up to two queries. A reply that echoes "GF-VER" in any case ends the loop; otherwise the
    // second reply is the one parsed.
    for (int attempt = 0; attempt < 2; ++attempt) {
        c_.exchange.Delay(t.VersionQueryLeadMs);
        reply = c_.exchange.SendCommand(QStringLiteral("gf-ver"), Prompt, c_.link.ReplyTimeoutMs);
        c_.exchange.Delay(t.VersionQueryTrailMs);
        if (reply.text.toUpper().contains(QLatin1String("GF-VER")))
            break;
    }
    if (const std::optional<FirmwareVersion> firmware = ParseFirmwareVersion(reply.text)) {
        c_.link.UnitVersion[1] = QStringLiteral("Style Number");
        // The level changes only when the reply carries one; the caller resets it to 0 first.
        if (firmware->compatibility)
            c_.connection.CompatibilityLevel = *firmware->compatibility;
        c_.link.UnitVersion[2] = firmware->version;
        c_.link.UnitVersion[3] = QStringLiteral("DSP");
        c_.link.UnitVersion[4] = QStringLiteral("Boot");
        return;
    }
    // A reply that cannot be parsed shows an error only when the exchange itself failed;
    // UnitVersion is left unchanged either way.
    if (reply.failed())
        tarn::ui::MessageBox(QStringLiteral("Communications return: ") + reply.text, QStringLiteral("ERROR"),
                             tarn::ui::Icon::Warning);
}

void ConnectionRoutines::CloseCommunications()
{
    tarn::ui::BusyPointer busy;
    ScreenNavigation& screens = c_.navigation;
    ConnectionMenus& menus = c_.menus;
    MeteringControl& metering = c_.meteringControl;
    if (c_.link.MeteringOn) {
        metering.EnableMeteringControls(false);
        metering.ToggleMetering();
        c_.link.MeteringOn = false;
    }
    c_.link.StepResponseRunning = false;
    metering.StopAnalysisTimer();
    // Ends pending waits so that nothing keeps waiting on a port that is about to close.
    c_.exchange.EndAllWaits();
    c_.waitBox.SetCaption(WaitBoxRestingCaption);
    c_.waitBox.Hide();
    metering.SetMeteringEnableCaption(QStringLiteral("&Enable Metering"));
    c_.link.CommPortOpen = false;
    menus.ApplyConnectionMenus(false);
    if (c_.holder.isOpen())
        c_.holder.port().close();
    menus.ShowDisconnectedVersion();
    menus.SetBootLoadEnabled(true);
    if (screens.CurrentScreenTag() == Screen::Analysis)
        metering.DisableAnalysisStatusLabels();
    screens.ShowCurrentScreen();
    // The busy pointer is dropped before the message box, so the user sees a normal pointer while
    // it is open.
    busy.release();
    tarn::ui::MessageBox(TerminatedText(), QStringLiteral("Comm Closed"), tarn::ui::Icon::Information);
    tarn::ui::Beep();
    screens.ShowCurrentScreen();
}

} // namespace tarn::link
