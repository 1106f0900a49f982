// What the installer run does for the installer-backed service and ODBC commands. The
// commands only queue their values; once the installer has run, the run hands the
// package's tables (with those values among its properties: the package, or the
// payload-free copy its edits ran on) to CarryOutServiceRows, which
// stops, removes, installs and starts services and registers the package's ODBC
// drivers and data sources whose components' conditions hold.
#pragma once

#include <QString>

namespace tarn::setup {

struct EngineContext;

// The folder of the machine root that holds the unit files of installed services:
// <machine root>/systemd/system.
QString ServiceUnitFolder();

// install: the run installed or changed the product; otherwise, unless it only
// advertised it, the run removed it. Every step that fails is noted in the trace log.
void CarryOutServiceRows(EngineContext& ctx, const QString& tablesNative, bool install, bool advertise);

} // namespace tarn::setup
