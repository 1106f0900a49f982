// "Run Light Mode Setup" turns an install script file into a setup program of its own
// for one run: this setup program's image with the script behind it, beside a copy of
// its archive library; afterwards the script file is put back.
#pragma once

#include "setup/engine/archive_library.h"

#include <QString>

namespace tarn::setup {

// Builds the setup program in place of the script file (native paths): file + ".to" =
// the image of setupProgram followed by the whole script, then the script moves to
// file + ".nox" and the program takes the script's name. False, with the script file
// where it was, on any error; an existing file + ".nox" is never replaced.
bool AttachScriptToStub(const QString& scriptFile, const QString& setupProgram);

// Undoes AttachScriptToStub after the run: the built program goes and file + ".nox"
// moves back. Failures are ignored.
void DetachScriptFromStub(const QString& scriptFile);

} // namespace tarn::setup
