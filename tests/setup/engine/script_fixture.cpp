#include "tests/setup/engine/script_fixture.h"

#include "setup/engine/script_reader.h"
#include "tools/scriptpack/script_packer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarn::setup::testing {

ScriptLists ReadStored(const QByteArray& stored)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("vaq.tmp"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(stored) != stored.size())
        ADD_FAILURE() << "cannot write the fixture script";
    file.close();
    return ReadInstallScript(path);
}

ScriptLists PackAndRead(const QString& description)
{
    QString error;
    const QByteArray stored = scriptpack::PackScript(description, &error);
    if (stored.isEmpty())
        ADD_FAILURE() << "bad fixture description: " << error.toStdString();
    return ReadStored(stored);
}

} // namespace tarn::setup::testing
