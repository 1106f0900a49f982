/*
 * Runs the two user commands that talk to the unit over the serial link: reading its identity, and
 * programming new firmware. ProgramUnit goes through these stages in order: confirmation, file
 * choice, a full S-record check, a probe, the boot-loader entry with erase when the unit is in
 * mode 1, the record stream, and reading the new identity followed by loading and saving defaults.
 * The flow shares LoaderContext with the rest of the loader for UnitMode, FirmwareFileName,
 * TransferFailed and SerialLink. It sends every command and wait through LoaderExchange and takes
 * its delays from loaderTiming(). Results reach the user through LoaderView's list, status line
 * and progress window.
 */
#include "loader/programming_flow.h"

#include "loader/loader_settings.h"
#include "loader/loader_timing.h"
#include "loader/srecord_check.h"
#include "loader/text_helpers.h"
#include "platform/ui/message_box.h"

#include <algorithm>

namespace tarn::loader {
namespace {

using tarn::ui::Icon;

// Label under which the unit's current identity lines are listed.
const QString kCurrent = QStringLiteral("Current");
const QString kLogonFailure =
    QStringLiteral("Could not establish communication with Unit.  Check the comm port and baud rate settings.");

// After the stream the unit must come back with its identity; without it the
// user cannot tell whether the unit holds the new firmware.
const QString kNoAnswerAfterTransfer = QStringLiteral(
    "The Unit did not answer after the transfer and may not have been programmed.  Cycle power to the Unit, "
    "select [Get Device Information] and try again if it does not show the new firmware.");
const QString kUnrecognisedAfterTransfer = QStringLiteral(
    "The Unit's answer after the transfer was not recognised, so it may not have been programmed and its default "
    "settings were not loaded.  Cycle power to the Unit, select [Get Device Information] and try again if it does "
    "not show the new firmware.");

// Warns that programming may reset the unit's settings; ProgramUnit stops unless the answer is
// Yes.
QString settingsFileQuestion()
{
    return QStringLiteral("It is recommended that you have a settings file available for the device"
                          " that is going to be programmed.  This process may load defaults and"
                          " erase all or part of the user settings when the process is complete."
                          "\r\n\r\nDo you want to continue?");
}

} // namespace

ProgrammingFlow::ProgrammingFlow(LoaderContext& context, LoaderView& view, FileSelector selectFirmware)
    : context_(context)
    , view_(view)
    , exchange_(context)
    , selectFirmware_(std::move(selectFirmware))
{
}

void ProgrammingFlow::ShowStatus(const QString& text)
{
    view_.showStatus(text);
}

void ProgrammingFlow::list(const QList<InfoLine>& lines)
{
    for (const InfoLine& line : lines)
        view_.addListItem(line.list, line.text);
}

// Both commands branch on context_.UnitMode right after this probe succeeds.
bool ProgrammingFlow::probe()
{
    ShowStatus(QStringLiteral("Checking Communication, Please Wait..."));
    return exchange_.ProbeUnit();
}

void ProgrammingFlow::GetDeviceInformation()
{
    if (!probe()) {
        ShowStatus(QStringLiteral("Communication Failed!"));
        tarn::ui::MessageBox(kLogonFailure, QStringLiteral("Logon Error"), Icon::Critical);
        // After a failed identity request the port dialog opens so the user can correct the
        // settings; a failed programming probe does not open it.
        view_.showPortDialog();
        return;
    }
    // Only a unit in mode 1 is asked for VER; in any other mode a fixed "N/A" text is listed
    // instead of a reply.
    if (context_.UnitMode == 1) {
        ShowStatus(QStringLiteral("Getting Device Information, Please Wait..."));
        const QString reply =
            exchange_.SendLoaderCommand(QStringLiteral("VER"), QString(), loaderTiming().identityTimeoutMs);
        list(ParseVersionReply(kCurrent, reply, false));
        ShowStatus(QStringLiteral("Select a file to download."));
    } else {
        list(ParseVersionReply(kCurrent, QStringLiteral("N/A\rUnit is in Program Mode\r"), false));
    }
}

void ProgrammingFlow::ProgramUnit()
{
    const tarn::ui::Answer go = tarn::ui::MessageBox(settingsFileQuestion(), QStringLiteral("Settings File Saved?"),
                                                     Icon::None, tarn::ui::Buttons::YesNo, tarn::ui::Answer::Yes);
    if (go != tarn::ui::Answer::Yes)
        return;

    // An empty name means the file choice was cancelled, and nothing else happens.
    context_.FirmwareFileName = selectFirmware_();
    if (context_.FirmwareFileName.isEmpty())
        return;
    // The unit is erased before the first record goes out: refuse a file that
    // could not be sent whole while nothing has been sent yet.
    const SRecordImage image = readSRecordFile(context_.FirmwareFileName);
    if (!image.ok) {
        ShowStatus(QStringLiteral("The selected file is not a firmware file."));
        tarn::ui::MessageBox(QStringLiteral("The file %1 cannot be sent to the unit.\r\n\r\n%2")
                                 .arg(context_.FirmwareFileName, image.error),
                             QStringLiteral("Firmware File Error"), Icon::Critical);
        return;
    }

    // The port is only probed once the file has passed its check, so a bad file causes no traffic
    // on the port.
    if (!probe()) {
        ShowStatus(QStringLiteral("Communication Failed"));
        tarn::ui::MessageBox(kLogonFailure, QStringLiteral("Logon Error"), Icon::Critical);
        return;
    }
    const LoaderTiming timing = loaderTiming();
    // A unit in mode 1 has to be switched to its boot loader and erased first; in any other mode
    // the stream starts directly.
    if (context_.UnitMode == 1)
        enterBootLoader();

    ShowStatus(QStringLiteral("Starting Transfer, Please Wait..."));
    exchange_.Delay(timing.beforeTransferMs);
    // Cleared before each stream so that a failure from an earlier attempt does not decide this
    // one.
    context_.TransferFailed = false;
    view_.openProgress(context_.FirmwareFileName, image.byteCount, int(image.lines.size()));
    // The progress window is closed on every exit from the stream; an exception is rethrown to the
    // caller after the window closes.
    try {
        TransferFirmwareFile(image.lines);
    } catch (...) {
        view_.closeProgress();
        throw;
    }
    view_.closeProgress();

    // The link's settings are restored only on this path; on success they stay as readNewIdentity
    // left them.
    if (context_.TransferFailed) {
        tarn::ui::MessageBox(
            QStringLiteral("There was an error received from the Unit during transmission.  Cycle power to the Unit "
                           "and wait for the front panel to say 'READY TO PROGRAM' or 'FATAL ERROR APPLICATION "
                           "CODE' and then try again."),
            QStringLiteral("Programming Error"), Icon::Information);
        // Whatever the reboot check may have switched, the next try starts from
        // the stored settings.
        context_.SerialLink.setSettings(LoadCommSetting(QStringLiteral("Settings")));
        return;
    }
    // Runs only after a stream that the unit did not answer with ERROR.
    readNewIdentity();
}

// When VER gets any reply, the identity is listed and FLASH is sent, waiting for the boot-loader
// banner. When VER gets no reply, that step is skipped. In both cases the erase command "E"
// follows, and then "P" is written.
void ProgrammingFlow::enterBootLoader()
{
    const LoaderTiming timing = loaderTiming();
    ShowStatus(QStringLiteral("Getting Device Information, Please Wait..."));
    const QString reply = exchange_.SendLoaderCommand(QStringLiteral("VER"), QStringLiteral(">"),
                                                      timing.identityTimeoutMs);
    if (!reply.isEmpty()) {
        exchange_.Delay(timing.beforeListingIdentityMs);
        list(ParseVersionReply(kCurrent, reply, false));
        ShowStatus(QStringLiteral("Rebooting Device, Please Wait..."));
        exchange_.SendLoaderCommand(QStringLiteral("FLASH"), kBootLoaderBanner, timing.enterBootLoaderTimeoutMs);
        exchange_.Delay(timing.afterEnterBootLoaderMs);
    }
    exchange_.SendLoaderCommand(QStringLiteral("E"), QStringLiteral(">"), timing.eraseTimeoutMs);
    exchange_.Delay(timing.afterEraseMs);
    // "P" is written raw, without waiting for an answer; the first record follows after
    // beforeTransferMs.
    exchange_.write("P");
}

void ProgrammingFlow::TransferFirmwareFile(const QList<QByteArray>& lines)
{
    const LoaderTiming timing = loaderTiming();
    ShowStatus(QStringLiteral("Transfering File, Please Wait..."));
    // The floor of 50 keeps the division below from dividing by zero or a tiny rate when the link
    // reports no baud rate.
    const int baud = std::max(50, context_.SerialLink.portSettings().baud);
    QElapsedTimer clock;
    clock.start();
    qint64 bytesSent = 0;
    // The unit answers a bad record with ERROR at some later point; everything it
    // said during the stream counts.
    QByteArray collected;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        view_.setProgress(int(i + 1));
        const QByteArray record = lines.at(i) + "\r\n";
        exchange_.write(record);
        bytesSent += record.size();
        // The time the bytes so far need on the wire, counting 10 bits per byte; for example 1000
        // bytes at 9600 baud are due after 1000*10*1000/9600 = 1041 ms.
        const qint64 lineDueMs = bytesSent * 10 * 1000 / baud;
        // The wait is the time left until the bytes are due plus drainSlackMs; when the stream is
        // already behind, the negative remainder shortens the slack.
        exchange_.waitForLine(clock, lineDueMs, int(lineDueMs - clock.elapsed()) + timing.drainSlackMs);
        // Input is collected across records, so an "ERROR" split over two reads is still found.
        collected += exchange_.readInput();
        if (collected.contains("ERROR")) {
            ShowStatus(QStringLiteral("Error occurred during transfer!"));
            context_.TransferFailed = true;
            // After an error the flow pauses for afterStreamMs before returning, just as it does
            // after a complete stream.
            exchange_.Delay(timing.afterStreamMs);
            return;
        }
    }
    // The answer to the last record may come after it has left the port.
    exchange_.Delay(timing.afterStreamMs);
    collected += exchange_.readInput();
    if (collected.contains("ERROR")) {
        ShowStatus(QStringLiteral("Error occurred during transfer!"));
        context_.TransferFailed = true;
    }
}

// Waits for the reboot and asks for the identity, first at the current settings and then at 19200.
// It lists the reply and, only when the reply could be recognised, loads and saves the defaults.
void ProgrammingFlow::readNewIdentity()
{
    const LoaderTiming timing = loaderTiming();
    ShowStatus(QStringLiteral("Waiting for Device to Reboot, Please Wait..."));
    exchange_.Delay(timing.rebootMs);
    ShowStatus(QStringLiteral("Getting New Device Information, Please Wait..."));
    QString reply = exchange_.SendLoaderCommand(QStringLiteral("VER"), QString(), timing.newIdentityTimeoutMs);
    if (reply.isEmpty()) {
        // A unit whose new firmware starts at the higher speed answers there.
        context_.SerialLink.setSettings(QStringLiteral("19200,N,8,1"));
        exchange_.Delay(timing.afterBaudSwitchMs);
        reply = exchange_.SendLoaderCommand(QStringLiteral("VER"), QString(), timing.newIdentityTimeoutMs);
    }
    if (reply.isEmpty()) {
        list(ParseVersionReply(QStringLiteral("New"), QStringLiteral("Unable to retreive"), false));
        ShowStatus(QStringLiteral("Transfer sent, but the unit did not answer after its reboot."));
        tarn::ui::MessageBox(kNoAnswerAfterTransfer, QStringLiteral("Programming Error"), Icon::Critical);
        return;
    }

    // Noise from the reboot may come before the identity, which begins with "M".
    while (!reply.isEmpty() && trimBlanks(reply.left(1)) != QLatin1String("M"))
        reply = trimBlanks(reply.mid(1));
    if (reply.isEmpty()) {
        const QString lines[] = {QStringLiteral("Received Invalid String"), QString(),
                                 QStringLiteral("Select [Get Device Information]")};
        for (const QString& line : lines)
            list(ParseVersionReply(QStringLiteral("New"), line, false));
        // Defaults are loaded only into a unit that said what it is.
        ShowStatus(QStringLiteral("Transfer sent, but the unit's answer was not recognised."));
        tarn::ui::MessageBox(kUnrecognisedAfterTransfer, QStringLiteral("Programming Error"), Icon::Critical);
        return;
    }
    list(ParseVersionReply(kCurrent, reply, true));

    ShowStatus(QStringLiteral("Loading Default settings, Please Wait..."));
    // The defaults are loaded before the save, so the save writes the defaults to EEPROM.
    exchange_.SendLoaderCommand(QStringLiteral("Default all"), QStringLiteral("DEFAULT ALL"), timing.defaultsTimeoutMs);
    exchange_.Delay(timing.afterDefaultsMs);
    ShowStatus(QStringLiteral("Saving settings to EEPROM, Please Wait..."));
    exchange_.SendLoaderCommand(QStringLiteral("Save all"), QStringLiteral("SAVE ALL"), timing.saveTimeoutMs);
    exchange_.Delay(timing.afterSaveMs);

    exchange_.Delay(timing.beforeCompleteMs);
    ShowStatus(QStringLiteral("Transfer Complete!"));
}

} // namespace tarn::loader
