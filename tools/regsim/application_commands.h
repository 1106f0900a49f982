// The regulator's application command prompt: one command line in, its answer out.
#pragma once

#include "tools/regsim/regulator_state.h"
#include "tools/regsim/reply.h"
#include "tools/regsim/settings_store.h"

#include <QByteArrayList>

namespace tarn::regsim {

struct ApplicationContext {
    SettingsStore& settings;
    const Identity& identity;
    Metering& metering;
    PortConfig& ports;
    // The metering records (PCMT, PCET) end with ">" alone, without the blank, LF and CR
    // of the prompt line, as some regulators answer them.
    bool meteringPromptOnly = false;
};

struct CommandResult {
    Reply reply;
    bool enterBootLoader = false; // the application restarts into its boot loader
};

// Answers one line (without its CR). Letter case and the blanks the configurator puts
// into some lines ("READ SYS  5=", "EDIT CNF 11 =1200", "Defaultall") do not matter. An
// unknown command, group or item, or a malformed value, is answered with "?".
CommandResult answerApplicationLine(const QByteArray& line, ApplicationContext& context);

// The names of the commands, for "help".
QByteArrayList applicationCommandNames();

// Line speeds the regulator's ports can run at.
bool isSupportedBaud(int baud);

} // namespace tarn::regsim
