#include "tests/setup/dotnet/stand_in_tool.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tarn::setup::testing {

void PutStandInTool(const QString& machineRoot, const QString& version, const QString& tool, const QString& recordFile)
{
    const QString folder = machineRoot + QStringLiteral("/drive_c/Windows/Microsoft.NET/Framework/") + version;
    // An ASSERT failure here returns only from this helper, not from the calling test.
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + u'/' + tool);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QString record = recordFile;
    // Each single quote becomes '\'' so the path stays one literal inside the script's
    // single-quoted redirect target; for example, a'b becomes a'\''b.
    record.replace(u'\'', QStringLiteral("'\\''"));
    const QString script = QStringLiteral("#!/bin/sh\n"
                                          "sleep 0.2\n"
                                          "line=\"%1 in=$(readlink /proc/$$/fd/0) out=$(readlink /proc/$$/fd/1)\"\n"
                                          "for a in \"$@\"; do line=\"$line [$a]\"; done\n"
                                          "printf '%s\\n' \"$line\" >> '%2'\n")
                               .arg(tool, record);
    file.write(script.toUtf8());
    file.close();
    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QStringList ReadToolRecord(const QString& recordFile)
{
    QFile file(recordFile);
    // A record file that cannot be opened means no tool ran, which gives an empty list.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    // Each printf ends its line with a newline, so split leaves one empty last element; dropping
    // it makes two runs give two lines, not three.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QString HiddenRunLine(const QString& tool, const QStringList& arguments)
{
    QString line = tool + QStringLiteral(" in=/dev/null out=/dev/null");
    for (const QString& a : arguments)
        line += QStringLiteral(" [") + a + u']';
    return line;
}

} // namespace tarn::setup::testing
