// Reads a stored install script (23 items of lines and "$"-ended lists) into the
// script lists.
#pragma once

#include "setup/engine/script_lists.h"

#include <QByteArray>
#include <QString>

namespace tarn::setup {

// The largest install script read from a file; real ones hold a few thousand lines.
inline constexpr qint64 kInstallScriptSizeLimit = 64 * 1024 * 1024;

// Raises ScriptError when the file cannot be read (or is no regular file, or is larger
// than the limit), when it ends before its last item,
// or when the per-command lists (names, block identifiers, flags, media) differ in
// length: such a script would make every command look up another command's data.
ScriptLists ReadInstallScript(const QString& nativePath);
ScriptLists ParseInstallScript(const QByteArray& bytes);

} // namespace tarn::setup
