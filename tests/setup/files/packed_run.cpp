/*
 * Packs a test script behind the setup program, runs it and reads back what it kept. Every body
 * starts with the same ScriptHeader. RunPackedWith builds the folder, runs it with the given
 * arguments and parses the setup.dat found below the machine root, whose pairs alternate names and
 * values.
 */
#include "tests/setup/files/packed_run.h"
#include "tests/support/script_text.h"

#include "setup/shell/instance_data.h"

#include <QDirIterator>

#include <gtest/gtest.h>

namespace tarn::setup::testing {

QString ScriptHeader()
{
    return QStringLiteral("product-code: {6A1F0C2E-1111-4222-8333-944455556666}\n"
                          "revision-code: {0B0B0B0B-1111-4222-8333-944455556666}\n"
                          "title: Tarn Suite\n");
}

QString Command(const QString& name, const QStringList& parameters)
{
    return Cmd(name, parameters);
}

QString Keep(const QString& name)
{
    // $NAME$ gives the variable's value, which the run then persists so the instance data lists it
    // under K_NAME.
    return Command(QStringLiteral("Set Variable"), {QStringLiteral("K_") + name + QStringLiteral("$QOPF$QOPF$TRUE"),
                                                    u'$' + name + u'$'});
}

PackedOutcome RunPacked(SetupFolder& folder, const QString& body, const Built& built)
{
    return RunPackedWith(folder, body, {QStringLiteral("/s")}, built);
}

PackedOutcome RunPackedWith(SetupFolder& folder, const QString& body, const QStringList& arguments, const Built& built)
{
    PackedOutcome outcome;
    folder.build(ScriptHeader() + body, built);
    outcome.exitCode = folder.run(arguments);
    outcome.output = folder.output();
    QDirIterator it(folder.machineRoot(), {QStringLiteral("setup.dat")}, QDir::Files, QDirIterator::Subdirectories);
    // A missing or unreadable file is recorded as a non-fatal failure. The exit code and output
    // still come back, with nothing kept.
    if (!it.hasNext()) {
        ADD_FAILURE() << "the run kept no instance data: " << outcome.output.toStdString();
        return outcome;
    }
    const auto data = ParseInstanceData(ReadAll(it.next()));
    if (!data) {
        ADD_FAILURE() << "the instance data cannot be read";
        return outcome;
    }
    // Names and values alternate; a trailing name without a value is skipped, and a repeated name
    // keeps its later value.
    for (qsizetype i = 0; i + 1 < data->pairs.size(); i += 2)
        outcome.kept.insert(data->pairs.at(i), data->pairs.at(i + 1));
    return outcome;
}

} // namespace tarn::setup::testing
