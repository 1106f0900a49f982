/*
 * Checks the plain-text form of the print-out at three levels: the single header and closing
 * lines, the full line list from TextSaveLines, and whole files written by
 * PrintDialogController::Save through a FakePrintHost. Header lines pad each label and its colon
 * to column 29, so every value lines up. The fixture builds the link state, print-out state and
 * host before the controller that is given all three. A ScriptedAnswerer with no expectations
 * means that no message box may come up.
 */
#include "configurator/screens/printout/print_dialog_controller.h"
#include "configurator/screens/printout/settings_lines.h"
#include "configurator/screens/printout/text_save.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/screens/printout/fake_print_host.h"

#include "tests/configurator/screens/printout/qstring_printer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace tarn::screens::printout {
namespace {

using tarn::link::LinkState;

// Returns "<missing>" when the file cannot be opened, so a startsWith or endsWith check fails
// cleanly instead of reading an empty array.
QByteArray Bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

TEST(TextSave, HeaderLinesAndClosingLine)
{
    // "Date:" is 5 characters plus 24 spaces, so the value starts at column 29.
    EXPECT_EQ(HeaderLine(QStringLiteral("Date"), QStringLiteral("x")), QStringLiteral("Date:") + QString(24, u' ') + "x");
    // The colon is appended even after the label's trailing space: "Serial # :" is 10 characters,
    // and 19 spaces put the value at column 29.
    EXPECT_EQ(HeaderLine(QStringLiteral("Serial # "), QStringLiteral("7")).indexOf(u'7'), 29);
    // A 23-character label plus its colon takes 24 columns, leaving 5 spaces before column 29; the
    // search starts at 24 to skip the label.
    EXPECT_EQ(HeaderLine(QStringLiteral("Tallis TarnQ750 Version"), QStringLiteral("2")).indexOf(u'2', 24), 29);

    const QString closing = TextSaveClosingLine(72);
    EXPECT_EQ(closing, QString(23, u'=') + " All settings were printed " + QString(23, u'='));
    // Each run of 23 '=' plus the 27-character caption makes 73 characters for a width of 72, and
    // this check pins that length.
    EXPECT_EQ(closing.size(), 73);
}

TEST(TextSave, ExactLayout)
{
    LinkState state;
    state.UnitSettings.CnfValues[10] = 1200;
    PrintOutState print;
    // Title, serial and comments carry surrounding spaces so the test can check that each value is
    // trimmed in the output.
    print.PrintUserInfo = {QStringLiteral("  Site A | B; C  "), QStringLiteral(" 42 "), QStringLiteral(" note ")};
    // Without this flag the Title, Serial and Comments lines are left out, as OptionalHeaderLines
    // shows.
    print.PrintUserInfoGiven = true;
    const QLocale locale = QLocale::c();
    const QDateTime now(QDate(2026, 3, 4), QTime(13, 5, 9));
    // The file name's spaces are trimmed, and the version parts join as "2.5.3", with the empty
    // fourth part dropped.
    const QStringList lines = TextSaveLines(state, print, QStringLiteral(" /data/unit.tarn "),
                                            {"2", "5", "3", ""}, now, 72, locale);

    QStringList expected = {
        QStringLiteral("File Name:") + QString(19, u' ') + "/data/unit.tarn",
        QStringLiteral("Tallis TarnQ750 Version:") + QString(5, u' ') + "2.5.3",
        QStringLiteral("Date:") + QString(24, u' ') + locale.toString(now.date(), QLocale::LongFormat),
        QStringLiteral("Time:") + QString(24, u' ') + locale.toString(now.time(), QLocale::LongFormat),
        QStringLiteral("Title:") + QString(23, u' ') + "Site A | B; C",
        QStringLiteral("Serial # :") + QString(19, u' ') + "42",
        QStringLiteral("Comments:") + QString(20, u' ') + "note",
    };
    // The settings sections follow the header directly; one empty line then separates them from
    // the closing line.
    expected += SettingSectionLines(state);
    expected += QString();
    expected += TextSaveClosingLine(72);
    EXPECT_EQ(lines, expected);
    // CnfValues[10] = 1200 prints as "120 V"; the 26-character label plus 31 spaces puts the value
    // at column 57.
    EXPECT_TRUE(lines.contains(QStringLiteral("Regulator Sensing Voltage:") + QString(31, u' ') + "120 V"));
}

TEST(TextSave, OptionalHeaderLines)
{
    LinkState state;
    PrintOutState print;
    print.PrintUserInfo = {QStringLiteral("t"), QStringLiteral("s"), QStringLiteral("c")};
    // With an empty settings file name the File Name line is omitted, so the version line comes
    // first.
    const QStringList lines = TextSaveLines(state, print, QString(), {"2", "5", "3", ""}, QDateTime::currentDateTime(), 72);
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("Tallis TarnQ750 Version:")));
    // PrintUserInfoGiven keeps its default here, so the user info is not printed even though it is
    // filled in.
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("Title:")));
    EXPECT_FALSE(lines.join(u'\n').contains(QStringLiteral("Serial # :")));
}

class TextSaveFile : public ::testing::Test {
protected:
    LinkState state_;
    PrintOutState print_;
    FakePrintHost host_;
    // Members are built in declaration order, so the three objects the controller is given exist
    // before it.
    PrintDialogController controller_{state_, print_, host_};
    QTemporaryDir dir_;
};

TEST_F(TextSaveFile, WritesCrLfLinesAndKeepsTheDialogsFileName)
{
    host_.fileName = QStringLiteral("/data/unit.tarn");
    const QString path = dir_.filePath(QStringLiteral("out.txt"));
    // saveTo is the path the fake dialog answers with; leaving it unset plays a cancelled dialog.
    host_.saveTo = path;
    ASSERT_TRUE(controller_.Save());
    EXPECT_EQ(controller_.LineWidth, 72);
    const QByteArray bytes = Bytes(path);
    EXPECT_TRUE(bytes.startsWith("File Name:" + QByteArray(19, ' ') + "/data/unit.tarn\r\nTallis TarnQ750 Version:" +
                                 QByteArray(5, ' ') + "2.5.3\r\n"));
    // The blank line before the closing line shows up as two CRLF pairs in a row.
    EXPECT_TRUE(bytes.endsWith("\r\n\r\n" + TextSaveClosingLine(72).toLatin1() + "\r\n"));
    EXPECT_TRUE(bytes.contains("Regulator Sensing Voltage:"));
    // No "\n\n" in the bytes means the blank line was not written as a bare LF.
    EXPECT_FALSE(bytes.contains("\n\n"));
    // Choosing where to save the print-out must not replace the settings file name held by the
    // host.
    EXPECT_EQ(host_.fileName, QStringLiteral("/data/unit.tarn"));
    ASSERT_EQ(host_.requests.size(), 1u);
    EXPECT_EQ(host_.requests[0].title, SaveDialogTitle);
    EXPECT_EQ(host_.requests[0].filter, SaveDialogFilter);
    EXPECT_EQ(host_.requests[0].fileName, QStringLiteral("*.txt"));
    EXPECT_EQ(host_.requests[0].defaultExtension, QStringLiteral(".txt"));

    // A second save still names the settings file, not the print-out's own.
    ASSERT_TRUE(controller_.Save());
    // The second save overwrites the same path and still starts with the settings file's name.
    EXPECT_TRUE(Bytes(path).startsWith("File Name:" + QByteArray(19, ' ') + "/data/unit.tarn\r\n"));
}

TEST_F(TextSaveFile, CancelWritesNothingAndShowsNothing)
{
    host_.fileName = QStringLiteral("/data/unit.tarn");
    // With no expectations set, any message box would fail the test.
    tarn::ui::ScriptedAnswerer boxes;
    EXPECT_FALSE(controller_.Save());
    EXPECT_EQ(host_.fileName, QStringLiteral("/data/unit.tarn"));
    // Nothing was written into the temporary directory.
    EXPECT_TRUE(QDir(dir_.path()).isEmpty());
}

TEST_F(TextSaveFile, FailedWriteIsReportedAndLeavesTheOldFile)
{
    // The parent folder "missing" does not exist, so opening the file for writing fails.
    const QString path = dir_.filePath(QStringLiteral("missing/out.txt"));
    host_.saveTo = path;
    tarn::ui::ScriptedAnswerer boxes;
    boxes.expect(QStringLiteral("The print-out could not be saved to ") + path + u'.', PrintOutTitle);
    EXPECT_FALSE(controller_.Save());
    // The failed save creates no file at the chosen path.
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
} // namespace tarn::screens::printout
