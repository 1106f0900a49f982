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

bool environmentRows(RowContext& rows);

} // namespace tarn::installer
