// The packer writes install scripts as Windows-1252 text and refuses what the code page
// cannot hold.
#include "setup/engine/script_reader.h"
#include "tools/scriptpack/script_packer.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tarn::scriptpack::PackScript;

TEST(ScriptPacker, WritesWindows1252AndTheReaderGetsTheSameText)
{
    const QString value = QStringLiteral("\u20AC \u0160\u0152\u017D \u0161\u0153\u017E\u0178 \u00E9\u00DF \u201Cq\u201D");
    QString error;
    const QByteArray packed = PackScript(QStringLiteral("title: Caf\u00E9 \u20AC\n> Set Variable\n| A\n| ") + value + u'\n', &error);
    ASSERT_FALSE(packed.isEmpty()) << error.toStdString();
    EXPECT_TRUE(packed.contains("\x80 \x8A\x8C\x8E \x9A\x9C\x9E\x9F \xE9\xDF \x93q\x94\r\n"));
    EXPECT_TRUE(packed.contains("Caf\xE9 \x80\r\n"));

    const tarn::setup::ScriptLists lists = tarn::setup::ParseInstallScript(packed);
    EXPECT_EQ(lists.title, QStringLiteral("Caf\u00E9 \u20AC"));
    EXPECT_EQ(lists.parameter(0, 2), value);
}

TEST(ScriptPacker, RefusesACharacterOutsideTheCodePageNamingItsLine)
{
    struct Row {
        const char* what;
        QString description;
        QString error;
    };
    const QString tail = QStringLiteral(" has no place in the Windows-1252 code page of install scripts");
    const Row rows[] = {
        {"parameter", QStringLiteral("title: T\n> Set Variable\n| A\n| 5 \u2126\n"),
         QStringLiteral("line 4: the character \"\u2126\" (U+2126)") + tail},
        {"header", QStringLiteral("# a comment may say anything: \u2603\ntitle: \u0100\n"),
         QStringLiteral("line 2: the character \"\u0100\" (U+0100)") + tail},
        {"command name", QStringLiteral("> Set\u2011Variable\n"), QStringLiteral("line 1: the character \"\u2011\" (U+2011)") + tail},
        {"outside the basic plane", QStringLiteral("> Set Variable\n| A\n| \U0001F600\n"),
         QStringLiteral("line 3: the character \"\U0001F600\" (U+1F600)") + tail},
    };
    for (const Row& r : rows) {
        QString error;
        EXPECT_TRUE(PackScript(r.description, &error).isEmpty()) << r.what;
        EXPECT_EQ(error, r.error) << r.what;
    }

    // The program says so and writes nothing.
    QTemporaryDir dir;
    const QString description = dir.filePath(QStringLiteral("script.txt"));
    const QString output = dir.filePath(QStringLiteral("setup"));
    QFile file(description);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(rows[0].description.toUtf8());
    file.close();
    QProcess pack;
    pack.start(QStringLiteral(SCRIPTPACK_FILE), {description, output});
    ASSERT_TRUE(pack.waitForFinished(60000));
    EXPECT_EQ(pack.exitCode(), 1);
    EXPECT_EQ(QString::fromUtf8(pack.readAllStandardError()), description + QStringLiteral(": ") + rows[0].error + u'\n');
    EXPECT_FALSE(QFile::exists(output));
}
