// Registration of a server file, as "Register Library" and an installer package's
// SelfReg rows ask for it: a shared library of this machine exports "DllRegisterServer"
// and "DllUnregisterServer" and writes its own registry rows; a program registers
// itself when started with "/regserver" or "/unregserver". A run as root loads or
// starts only a file that no other account could have changed (paths::OpenFileToRun()).
#pragma once

#include <QString>

namespace tarn::process {

// By the file's extension (case ignored): ".TLB" a type library, ".EXE" a program
// started with "/regserver" or "/unregserver", anything else a library whose export is
// called. nativeFile is an absolute native path. False on any failure, with `why`
// (when given) naming the file and the reason.
bool RegisterServerFile(const QString& nativeFile, bool doRegister, QString* why = nullptr);

// Loads the library by its absolute native path and calls the export; true when the
// export exists and returns 0. A library that registered stays loaded, and the handle
// each library was loaded through stays open, so that every load is of its own file. What the library
// reports through Qt's messages while it registers joins `why` when it fails.
bool RegisterDllServer(const QString& nativeFile, bool doRegister, QString* why = nullptr);
// Type libraries are a Windows format this machine cannot read: always false.
bool RegisterTypeLibrary(const QString& nativeFile, bool doRegister, QString* why = nullptr);
// Starts the program with "/regserver" or "/unregserver" without waiting; true when
// it started.
bool RegisterExeServer(const QString& nativeFile, bool doRegister, QString* why = nullptr);

} // namespace tarn::process
