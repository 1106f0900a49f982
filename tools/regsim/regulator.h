// The simulated regulator without any I/O: bytes in, lines out, answers for each line.
// It runs either its application command prompt or its boot loader.
#pragma once

#include "tools/regsim/boot_loader.h"
#include "tools/regsim/regulator_state.h"
#include "tools/regsim/reply.h"
#include "tools/regsim/settings_store.h"

#include <QJsonObject>

#include <optional>

namespace tarn::regsim {

enum class Mode { Application, BootLoader };

struct InputLine {
    QByteArray text;        // without its CR
    bool key = false;       // a single key the boot loader took without a line end
    bool overflow = false;  // longer than a line may be; answered with "?"
};

class Regulator {
public:
    explicit Regulator(Identity identity = {}, Mode startMode = Mode::Application);

    // One received byte. A CR completes a line; LF and NUL are ignored. The boot loader's
    // single-key commands complete at once.
    std::optional<InputLine> take(char byte);

    // The answer to one line, with whatever the line changes (settings, mode).
    Reply answer(const InputLine& line);

    // Working settings fall back to the EEPROM image; a half-typed line is lost. The
    // application starts when the flash holds one, else the boot loader waits.
    void powerCycle();

    Mode mode() const { return mode_; }
    SettingsStore& settings() { return settings_; }
    const SettingsStore& settings() const { return settings_; }
    Metering& metering() { return metering_; }
    PortConfig& ports() { return ports_; }
    const Identity& identity() const { return identity_; }
    const BootLoader& bootLoader() const { return bootLoader_; }
    // Metering records end with ">" alone (see ApplicationContext).
    void setMeteringPromptOnly(bool only) { meteringPromptOnly_ = only; }

    QJsonObject toJson() const;

    static constexpr int kMaxLine = 600; // an S-record of 255 bytes fits
    static constexpr int kRestartMs = 200;

private:
    Reply answerInApplication(const InputLine& line);
    Reply answerInBootLoader(const InputLine& line);
    Reply applicationStartUp() const;

    Identity identity_;
    SettingsStore settings_;
    Metering metering_;
    PortConfig ports_;
    BootLoader bootLoader_;
    Mode mode_;
    QByteArray pending_;
    bool overflow_ = false;
    bool meteringPromptOnly_ = false;
};

} // namespace tarn::regsim
