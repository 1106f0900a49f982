/*
 * Turns a readable script description into stored bytes with the packer, then parses them with the
 * real reader, so tests go through the same parsing path as the setup program.
 */
#include "tests/setup/engine/script_fixture.h"

#include "setup/engine/script_reader.h"
#include "tools/scriptpack/script_packer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarn::setup::testing {

ScriptLists ReadStored(const QByteArray& stored)
{
    return ParseInstallScript(stored);
}

ScriptLists PackAndRead(const QString& description)
{
    QString error;
    const QByteArray stored = scriptpack::PackScript(description, &error);
    // An empty result means the packer rejected the description. The failure is recorded, and the
    // empty bytes are still read.
    if (stored.isEmpty())
        ADD_FAILURE() << "bad fixture description: " << error.toStdString();
    return ReadStored(stored);
}

} // namespace tarn::setup::testing
