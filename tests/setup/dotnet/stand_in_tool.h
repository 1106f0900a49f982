// Test helper: a stand-in for one of the framework's tools, a shell script put where
// the setup program looks for the tool. Each run waits a moment, then appends one line
// to a record file: the tool's name, what its standard input and output are, and each
// argument in brackets. The moment's wait shows that the setup program waited: a later
// run's line can only follow.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::setup::testing {

// Writes <machineRoot>/drive_c/Windows/Microsoft.NET/Framework/<version>/<tool>.
void PutStandInTool(const QString& machineRoot, const QString& version, const QString& tool, const QString& recordFile);

// The record's lines; empty when no tool ran.
QStringList ReadToolRecord(const QString& recordFile);

// The line a hidden run of the tool with these arguments leaves.
QString HiddenRunLine(const QString& tool, const QStringList& arguments);

} // namespace tarn::setup::testing
