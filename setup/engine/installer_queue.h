// The installer properties that installer-backed commands hand to the installer run.
// Commands change nothing themselves: they queue (name, value) pairs in
// EngineContext::installerPropertyQueue, a flat list name, value, name, value, ... in
// the order queued, which the next "Apply Changes" writes into the package before the
// installer runs. The same pairs go to the command record list, values with their line
// breaks as "$NEWLINE$" tokens.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::setup {

struct EngineContext;
class CommandCall;

void QueueInstallerProperty(EngineContext& ctx, const QString& name, const QString& value);

// The common form of an installer-backed command: "A" + its media folder id = "TRUE",
// then "P" + id + "_" + n = value n for each value, in order. Returns the id.
QString QueueCommandProperties(CommandCall& call, const QStringList& values);

} // namespace tarn::setup
