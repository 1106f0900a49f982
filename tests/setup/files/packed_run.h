// Test helper: an install script packed behind vaqstub and run silently ("/s") as its
// own process over a fresh machine root; what the run kept is read back from its
// instance data.
#pragma once

#include "tests/setup/shell/setup_fixture.h"

#include <QMap>
#include <QString>

namespace tarn::setup::testing {

struct PackedOutcome {
    int exitCode = -1;
    QMap<QString, QString> kept; // persisted variables, name -> value
    QString output;
};

// The header every packed test script starts with.
QString ScriptHeader();
QString Command(const QString& name, const QStringList& parameters = {});
// Keeps the variable's value under the name K_<NAME> for the test to read.
QString Keep(const QString& name);

PackedOutcome RunPacked(SetupFolder& folder, const QString& body, const Built& built = Built());
// The same with other arguments than "/s" alone.
PackedOutcome RunPackedWith(SetupFolder& folder, const QString& body, const QStringList& arguments,
                            const Built& built = Built());

} // namespace tarn::setup::testing
