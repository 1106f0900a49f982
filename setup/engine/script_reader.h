// Reads a stored install script (23 items of lines and "$"-ended lists) into the
// script lists.
#pragma once

#include "setup/engine/script_lists.h"

#include <QByteArray>
#include <QString>

namespace tarn::setup {

// Raises ScriptError when the script ends before its last item, or when the per-command
// lists (names, block identifiers, flags, media) differ in length: such a script would
// make every command look up another command's data.
ScriptLists ParseInstallScript(const QByteArray& bytes);
// The same, dropping the bytes (when nothing else holds them) as soon as the lines are
// read: a long script's indexes and run then reuse their memory.
ScriptLists ParseInstallScript(QByteArray&& bytes);

} // namespace tarn::setup
