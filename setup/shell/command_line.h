// The setup program's command line: the silent and no-forms switches, the switches
// with a value, and NAME=VALUE presets for script variables.
#pragma once

#include "setup/engine/command_line_tail.h"

#include <QString>
#include <QStringList>

namespace tarn::setup {

struct StartupOptions {
    bool silent = false;        // "s" or "qn"
    bool noStartupForms = false; // "update" or "updatesetup"
    // Switch values as given (case kept: paths on this system are case-sensitive),
    // in Windows form for the engine: a native path is converted, a Windows path
    // stays as it is. Empty when the switch is absent.
    QString traceLogFile;  // "/l=" or "-l="
    QString gpoPath;       // "/g="
    QString sfxPath;       // "/m="
    QString sourcesFolder; // "/p=" or "-p="
    QStringList variables; // NAME (upper case), VALUE, ...
};

// One argument as the program received it: UTF-8 where its bytes are valid UTF-8, and
// each byte that is not read as the Windows-1252 character of that byte (the scripts'
// code page), so nothing the user typed is lost.
QString DecodeArgument(const QByteArray& bytes);

// arguments: without the program's own name. A switch counts only when it is the
// whole argument (or, for a switch with a value, the start of it); text inside a
// NAME=VALUE preset never acts as a switch.
StartupOptions ParseCommandLine(const QStringList& arguments);

// A switch value in the engine's Windows form; a value that already names a drive
// ("C:\...") or uses backslashes is kept.
QString SwitchPathToWindows(const QString& value);

} // namespace tarn::setup
