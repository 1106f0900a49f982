// What the setup program's start-up routine hands the engine before a run: its folders
// (Windows-style paths, as the script sees them), the command line and its switches.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::setup {

struct RunState {
    QString SetupFolder;     // with trailing backslash
    QString SetupBaseName;
    QString ExeFile;         // the setup program's full path
    QString TempFolder;      // with trailing backslash
    QString SupportFolder;   // with trailing backslash
    QString DataFolder;
    QString ResourceArchive;
    QString CommandLineTail;
    QStringList CommandLineArguments; // as the program got them, for starting it again
    QString TraceLogFile;
    QString SfxPath;         // the "/m=" value
    QString GpoPath;         // the "/g=" value
    QString SourcesFolder;   // the "/p=" value, with trailing backslash; empty when not given
    bool SilentMode = false;
    QStringList CommandLineVariables; // NAME, VALUE, ... (names upper-case)
};

} // namespace tarn::setup
