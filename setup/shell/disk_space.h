// Byte counts as the wizard shows them, and the space numbers of the selected
// components against the target drive.
#pragma once

#include "setup/shell/component_model.h"

#include <QString>

namespace tarn::setup {

class MessageTable;
class ScriptVariables;

// "1,234 KB": bytes below 1 MiB (negative amounts included), KB below 1 GiB, else
// MB, digits grouped by "," in threes; the unit words come from the message table.
QString FormatByteSize(qint64 bytes, const MessageTable& messages);

// The size listed for a component (names compare without regard to case); 0 when
// it has none.
qint64 GetComponentSize(const ComponentModel& model, const QString& name);
// The space the selected components that are not deleted take, whether installed
// before or not: a change of an installed product shows what its selection takes.
qint64 GetRequiredSpace(const ComponentModel& model);
// -1 when TARGETDIR expands to nothing; else the free bytes of the drive that holds
// it (its nearest existing folder), -1 when that cannot be asked.
qint64 GetTargetFreeSpace(const ScriptVariables& variables);
// The free space less what the selection adds to the installed one (the base size).
qint64 GetRemainingSpace(const ComponentModel& model, const ScriptVariables& variables);

QString FormatAvailableSpace(const ScriptVariables& variables, const MessageTable& messages);
QString FormatRequiredSpace(const ComponentModel& model, const MessageTable& messages);
QString FormatRemainingSpace(const ComponentModel& model, const ScriptVariables& variables, const MessageTable& messages);
QString FormatComponentSize(const ComponentModel& model, const QString& name, const MessageTable& messages);

// The free bytes of the file system that holds a native path (its nearest existing
// folder); -1 when none can be found.
qint64 GetDriveFreeSpace(const QString& nativePath);

} // namespace tarn::setup
