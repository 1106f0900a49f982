/*
 * Turns received bytes into lines, and lines into replies, for the simulated regulator, which runs
 * either its application prompt or its boot loader. take gathers bytes into pending_ until a CR,
 * and answer hands each finished line to the current mode's handler. When a command changes the
 * mode, pending_ is cleared and the new mode's banner is added to the same reply. powerCycle
 * resets the line and the working settings, then picks the mode from whether the boot loader holds
 * a valid application.
 */
#include "tools/regsim/regulator.h"

#include "tools/regsim/application_commands.h"

namespace tarn::regsim {

using namespace wire;

Regulator::Regulator(Identity identity, Mode startMode)
    : identity_(std::move(identity)), mode_(startMode)
{
    if (mode_ == Mode::BootLoader) {
        // Started straight into the boot loader: as after a failed upgrade, there is no
        // application to fall back to.
        bootLoader_.setApplicationValid(false);
        bootLoader_.enter();
    }
}

std::optional<InputLine> Regulator::take(char byte)
{
    if (byte == '\n' || byte == '\0')
        return std::nullopt;
    if (byte == '\r') {
        InputLine line{pending_, false, overflow_};
        pending_.clear();
        overflow_ = false;
        return line;
    }
    // Immediate keys are checked before buffering, and never while an overflow is pending; they
    // return at once and leave pending_ as it was.
    if (mode_ == Mode::BootLoader && !overflow_ && bootLoader_.isImmediateKey(byte, pending_.isEmpty()))
        return InputLine{QByteArray(1, byte), true, false};
    // Overflow lasts until the CR: a 700-byte line comes back as its first 600 bytes with overflow
    // set, and answer rejects it.
    if (pending_.size() >= kMaxLine)
        overflow_ = true;
    else
        pending_ += byte;
    return std::nullopt;
}

Reply Regulator::answer(const InputLine& line)
{
    if (line.overflow)
        return {Piece{kReject}};
    return mode_ == Mode::Application ? answerInApplication(line) : answerInBootLoader(line);
}

Reply Regulator::answerInApplication(const InputLine& line)
{
    ApplicationContext context{settings_, identity_, metering_, ports_, meteringPromptOnly_};
    CommandResult result = answerApplicationLine(line.text, context);
    if (result.enterBootLoader) {
        mode_ = Mode::BootLoader;
        pending_.clear();
        bootLoader_.enter();
        Reply banner = bootLoader_.banner();
        // The banner follows the command's answer after kRestartMs (200 ms); front() needs the
        // banner to hold at least one piece.
        banner.front().pauseMs = kRestartMs;
        result.reply.insert(result.reply.end(), banner.begin(), banner.end());
    }
    return result.reply;
}

Reply Regulator::answerInBootLoader(const InputLine& line)
{
    BootLoader::Result result = line.key ? bootLoader_.answerKey(line.text.at(0)) : bootLoader_.answerLine(line.text);
    if (result.rebootToApplication) {
        mode_ = Mode::Application;
        pending_.clear();
        // A reboot reloads the working settings from the EEPROM image, so unsaved edits are lost.
        settings_.powerCycle();
        Reply startUp = applicationStartUp();
        result.reply.insert(result.reply.end(), startUp.begin(), startUp.end());
    }
    return result.reply;
}

Reply Regulator::applicationStartUp() const
{
    return {Piece{QByteArray(kCrLf) + kPortBanner + kCrLf + kPrompt, kRestartMs}};
}

void Regulator::powerCycle()
{
    pending_.clear();
    overflow_ = false;
    settings_.powerCycle();
    // Unlike a reboot, this returns no reply, so no start-up banner is sent.
    if (bootLoader_.applicationValid()) {
        mode_ = Mode::Application;
    } else {
        mode_ = Mode::BootLoader;
        bootLoader_.enter();
    }
}

QJsonObject Regulator::toJson() const
{
    return {{"mode", mode_ == Mode::Application ? "application" : "bootLoader"},
            {"identity", regsim::toJson(identity_)},
            {"metering", regsim::toJson(metering_)},
            {"ports", regsim::toJson(ports_)},
            {"bootLoader", bootLoader_.toJson()},
            {"settings", settings_.toJson()}};
}

} // namespace tarn::regsim
