// Registration of a server library named by a script's path ("Register Library"); the
// rule for each kind of file lives in platform/process/server_registration.h, shared with
// the installer's SelfReg rows.
#pragma once

#include <QString>

namespace tarn::setup {

// By the file's extension (case ignored): ".TLB" a type library, ".EXE" a program
// started with "/regserver" or "/unregserver", anything else a library whose export is
// called. False on any failure, with `why` (when given) naming the file and the reason.
bool RegisterLibrary(const QString& file, bool doRegister, QString* why = nullptr);

} // namespace tarn::setup
