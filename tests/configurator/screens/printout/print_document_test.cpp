/*
 * Tests the print-out document. HeaderTable builds rows from the user information, PrintedVersion
 * formats the version, and BuildPrintDocument lays out the parts around the table. When pdftotext
 * is installed, a real PDF is printed through PrintDialogController. Those tests set a few unit
 * settings and user texts in the fixture, call PrintJob and then Render into a PDF QPrinter. They
 * read the PDF back as layout text and search it with regular expressions; without pdftotext they
 * skip.
 */
#include "configurator/screens/printout/print_dialog_controller.h"
#include "configurator/screens/printout/print_document.h"
#include "configurator/screens/printout/settings_lines.h"
#include "tests/support/scripted_answerer.h"
#include "tests/configurator/screens/printout/fake_print_host.h"

#include "tests/configurator/screens/printout/qstring_printer.h"

#include <gtest/gtest.h>

#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace tarn::screens::printout {
namespace {

using tarn::link::LinkState;

TEST(HeaderTable, RowsFromTheUserInformation)
{
    // The C locale gives the same date and time text on every machine. The expected strings are
    // made with that same locale, not typed out.
    const QLocale locale = QLocale::c();
    const QDateTime now(QDate(2026, 3, 4), QTime(13, 5, 9));
    const QString date = locale.toString(now.date(), QLocale::LongFormat);
    const QString time = locale.toString(now.time(), QLocale::LongFormat);
    struct Case {
        const char* name;
        PrintOutState state;
        std::vector<TableRow> rows;
    };
    // These three rows are always present. Title and comments are added only when
    // PrintUserInfoGiven is set, and the serial number never appears.
    const std::vector<TableRow> base = {{"PARVEN Version:", "2.05.03"}, {"Date:", date}, {"Time:", time}};
    auto with = [&](std::vector<TableRow> extra) {
        std::vector<TableRow> rows = base;
        rows.insert(rows.end(), extra.begin(), extra.end());
        return rows;
    };
    const Case cases[] = {
        {"Cancelled", PrintOutState{{"title", "serial", "comments"}, false}, base},
        {"OkWithEmptyBoxes", PrintOutState{{"", "", ""}, true}, with({{"Title:", ""}, {"Comments:", ""}})},
        {"TrimmedNoSerial", PrintOutState{{"  Site A  ", "SN 9", " note "}, true},
         with({{"Title:", "Site A"}, {"Comments:", "note"}})},
        // Table separators typed by the user stay inside their cell.
        {"Separators", PrintOutState{{"a|b;c", "", "x;y|z"}, true}, with({{"Title:", "a|b;c"}, {"Comments:", "x;y|z"}})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HeaderTable(c.state, {"2", "5", "3", ""}, now, locale), c.rows) << c.name;
}

TEST(HeaderTable, VersionFormat)
{
    EXPECT_EQ(PrintedVersion({"2", "5", "3", ""}), QStringLiteral("2.05.03"));
    EXPECT_EQ(PrintedVersion({"12", "10", "0", ""}), QStringLiteral("12.10.00"));
    // The first part is printed as is, the next two zero-padded to two digits. An empty third part
    // prints empty after its point, and the fourth part is not used.
    EXPECT_EQ(PrintedVersion({"x", "5", "", ""}), QStringLiteral("x.05."));
}

TEST(PrintDocumentBuild, LayoutAroundTheTable)
{
    LinkState state;
    const PrintDocument doc = BuildPrintDocument(state, PrintOutState{}, {"2", "5", "3", ""}, QDateTime::currentDateTime());
    EXPECT_EQ(doc.headerText, QStringLiteral("TarnQ750 Settings File Print Out"));
    EXPECT_EQ(doc.linesBeforeTable, QStringList{QString()});
    ASSERT_GE(doc.bodyLines.size(), 4);
    EXPECT_TRUE(doc.bodyLines.at(0).isEmpty());
    EXPECT_TRUE(doc.bodyLines.at(1).isEmpty());
    // The body is two empty lines followed by exactly the setting lines, unchanged.
    EXPECT_EQ(doc.bodyLines.mid(2), PrintCurrentSettings(state));
}

// -layout keeps column spacing, so a regex can match a caption, blanks, then its value; "-" sends
// the text to stdout. A timeout of 60 s or a non-zero exit gives an empty string, which the
// caller's check then fails on.
QString PdfText(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

class PrintToPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
        ASSERT_TRUE(dir_.isValid());
        // The arrays are zero-based. CnfValues[10] is item 11, the sensing voltage, printed as
        // "120 V". RegValues[3] is item 4, KP, printed as 188. PrtValues[2] is item 3, OEL
        // shutdown, printed as Enabled.
        state_.UnitSettings.CnfValues[10] = 1200;
        state_.UnitSettings.RegValues[3] = 18800;
        state_.UnitSettings.PrtValues[2] = 1;
        // The title holds '|' and ';' to show they print as text inside the cell.
        print_.PrintUserInfo = {QStringLiteral("Site | A; B"), QStringLiteral("SN1"), QStringLiteral("Notes")};
        print_.PrintUserInfoGiven = true;
    }

    LinkState state_;
    PrintOutState print_;
    FakePrintHost host_;
    QTemporaryDir dir_;
};

TEST_F(PrintToPdf, PdfHoldsTheSettingLines)
{
    PrintDialogController controller(state_, print_, host_);
    controller.PrintJob();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir_.filePath(QStringLiteral("out.pdf"));
    printer.setOutputFileName(pdf);
    ASSERT_TRUE(controller.Render(printer));

    const QString text = PdfText(pdf);
    ASSERT_FALSE(text.isEmpty());
    const auto has = [&text](const QString& pattern) {
        return text.contains(QRegularExpression(pattern, QRegularExpression::MultilineOption));
    };
    EXPECT_TRUE(has(QStringLiteral("TarnQ750 Settings File Print Out")));
    EXPECT_TRUE(has(QStringLiteral("PARVEN Version:\\s+2\\.05\\.03")));
    EXPECT_TRUE(has(QStringLiteral("Title:\\s+Site \\| A; B")));
    // The serial is given and the flag is set, yet it must not be printed.
    EXPECT_FALSE(has(QStringLiteral("SN1")));
    EXPECT_TRUE(has(QStringLiteral("System Configuration")));
    EXPECT_TRUE(has(QStringLiteral("Regulator Sensing Voltage:\\s+120 V")));
    EXPECT_TRUE(has(QStringLiteral("AVR/FCR - Proportional Gain KP:\\s+188")));
    EXPECT_TRUE(has(QStringLiteral("OEL Hardware Shutdown:\\s+Enabled")));
    EXPECT_TRUE(has(QStringLiteral("Generator Overvoltage Hardware Shutdown:")));
    EXPECT_TRUE(has(QStringLiteral("All settings were printed")));
    EXPECT_TRUE(has(QStringLiteral("Page\\s+1")));
    EXPECT_TRUE(has(QStringLiteral("Page\\s+2")));  // the settings run onto a second page
}

TEST_F(PrintToPdf, RefusedDeviceIsReported)
{
    PrintDialogController controller(state_, print_, host_);
    controller.PrintJob();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the PDF file cannot be opened.
    printer.setOutputFileName(dir_.filePath(QStringLiteral("no/such/folder/out.pdf")));
    tarn::ui::ScriptedAnswerer boxes;
    // The scripted answerer expects exactly this message box; the beep that comes with it is
    // counted below.
    boxes.expect(PrintFailedText, PrintOutTitle);
    EXPECT_FALSE(controller.Render(printer));
    EXPECT_EQ(boxes.beeps(), 1);
}

TEST_F(PrintToPdf, EveryJobTakesTheTimeAgain)
{
    PrintDialogController controller(state_, print_, host_);
    const std::vector<TableRow> first = controller.PrintJob().table;
    // Each PrintJob reads the host clock again, so 61 seconds later the third row, Time, must
    // differ.
    host_.now = host_.now.addSecs(61);
    const std::vector<TableRow> second = controller.PrintJob().table;
    EXPECT_NE(first.at(2).value, second.at(2).value);
    EXPECT_EQ(controller.LineWidth, 72);
}

} // namespace
} // namespace tarn::screens::printout
