// How a simulator is started: which port it plays, at what speed, what it says it is
// and which faults it plays from the start.
#pragma once

#include "tools/regsim/fault_rules.h"
#include "tools/regsim/regulator_state.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tarn::regsim {

struct SimulatorOptions {
    int port = 1;     // COMn
    int baud = 4800;
    Identity identity;
    bool startInBootLoader = false;
    bool meteringPromptOnly = false; // metering records end with ">" alone
    std::vector<FaultRule> faults;
    QString root; // the machine root; empty: the machine root of this environment
};

// Reads the command line (arguments without the program name). Nothing, with the reason
// in error, for an unknown option or a value out of range; helpRequested for --help.
std::optional<SimulatorOptions> parseSimulatorArguments(const QStringList& arguments, QString* error,
                                                        bool* helpRequested);

QString simulatorUsage();

} // namespace tarn::regsim
