// The trace log of a setup run: one line per phase tag, and before each installer run
// a block with its settings. Lines are UTF-8 text ended by CR LF. Nothing here ever
// raises an error: a line that cannot be written is lost and the setup goes on.
#pragma once

#include "setup/engine/secret_names.h"
#include "setup/engine/trace_settings.h"

#include <QString>
#include <QStringList>

namespace tarn::setup {

class TraceLog {
public:
    // logFile: the engine's TraceLogFile (Windows form or a native path); empty means
    // no log. The first write of the process replaces any old file; later writes
    // append to an existing file and never create one.
    void WriteTraceLog(const QString& logFile, const QString& line);
    // Creates the log's folder and the file when missing (or on the first write of
    // the process) and appends the block. Values of secret names are masked.
    void WriteSettingsBlock(const QString& logFile, const TraceSettingsBlock& block);

    bool firstWritePending() const { return m_firstWrite; }

private:
    bool m_firstWrite = true;
};

// The native file a TraceLogFile value names.
QString NativeLogPath(const QString& logFile);

} // namespace tarn::setup
