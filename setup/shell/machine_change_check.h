// The setup program changes the machine: its registry, program files and common
// application data. An account that may not change them (one that uses what another
// account installed there for all users) is turned away before anything is done.
#pragma once

#include <QString>

#include <optional>

namespace tarn::setup {

// Why this account may not run a setup in the machine root, naming the account that
// may; nothing when it may.
std::optional<QString> MachineChangeRefusal();

} // namespace tarn::setup
