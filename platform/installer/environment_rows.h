// The Environment rows: variables set, extended, or removed in the machine root's
// registry where Windows keeps them (the user's under HKEY_CURRENT_USER\Environment,
// the machine's, named with "*", under HKEY_LOCAL_MACHINE's Session Manager key), each
// for the components the run installs, and taken away again ("-") when they are removed.
#pragma once

#include "platform/installer/row_context.h"

namespace tarn::installer {

// Where Windows keeps the environment of new processes: the machine's, then the user's.
QString machineEnvironmentKey();
QString userEnvironmentKey();

// The two steps of a run's environment changes. Remove: the variables and parts taken
// away, those of the components removed and the rows of the components installed that
// remove ("!"); Write: what the components installed set, after that.
enum class EnvironmentPhase { Remove, Write };

bool environmentRows(RowContext& rows, EnvironmentPhase phase);

} // namespace tarn::installer
