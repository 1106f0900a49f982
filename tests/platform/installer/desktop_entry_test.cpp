#include "platform/installer/desktop_entry.h"

#include <gtest/gtest.h>

namespace tarn::installer {
namespace {

TEST(DesktopEntryTest, ExecQuotesAndEscapesEachArgumentByTheDesktopEntryRules)
{
    struct Case {
        const char* program;
        const char* arguments; // a Windows command line
        const char* exec;      // the line as it stands in the file
    };
    const Case cases[] = {
        {"/opt/app", "", "Exec=/opt/app"},
        {"/opt/My App/run", "-v", R"(Exec="/opt/My App/run" -v)"},
        // A literal percent sign is doubled, inside quotes too.
        {"/opt/app", R"(--title "50% done")", R"(Exec=/opt/app --title "50%% done")"},
        // Quote, backtick, dollar and backslash are escaped inside the quotes; the
        // backslash then once more as the file's string escape.
        {"/opt/app", R"("say \"hi\"" $HOME `x` C:\dir)",
         R"(Exec=/opt/app "say \\"hi\\"" "\\$HOME" "\\`x\\`" "C:\\\\dir")"},
        // Windows rules: backslashes escape only the quotes they precede.
        {"/opt/app", R"(a\\\"b c\\d)", R"(Exec=/opt/app "a\\\\\\"b" "c\\\\\\\\d")"},
        {"/opt/app", R"("" x)", R"(Exec=/opt/app "" x)"},
    };
    for (const Case& c : cases) {
        DesktopEntry entry;
        entry.name = QStringLiteral("App");
        entry.program = QString::fromUtf8(c.program);
        entry.arguments = QString::fromUtf8(c.arguments);
        const QString text = DesktopEntryText(entry);
        EXPECT_TRUE(text.contains(QLatin1Char('\n') + QString::fromUtf8(c.exec) + QLatin1Char('\n')))
            << c.arguments << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1String("Path=")));
    }
}

TEST(DesktopEntryTest, TheWorkingFolderBecomesPathAndNamesStayOnOneLine)
{
    DesktopEntry entry;
    entry.name = QStringLiteral("Two\nLines");
    entry.comment = QStringLiteral("back\\slash");
    entry.program = QStringLiteral("/opt/app");
    entry.workingFolder = QStringLiteral("/opt/work dir");
    EXPECT_EQ(DesktopEntryText(entry), QStringLiteral("[Desktop Entry]\nType=Application\nName=Two Lines\n"
                                                      "Comment=back\\\\slash\nExec=/opt/app\nPath=/opt/work dir\n"));
}

// The entry in the desktop's applications folder starts its program in the machine root
// it was installed into, names its picture and its menu section.
TEST(DesktopEntryTest, AnExportedEntryStartsItsProgramInItsMachineRoot)
{
    DesktopEntry entry;
    entry.name = QStringLiteral("Remove");
    entry.program = QStringLiteral("/m root/drive_c/ProgramData/{1}/setup");
    entry.arguments = QStringLiteral("REMOVE=TRUE MODIFY=FALSE");
    entry.machineRoot = QStringLiteral("/m root");
    entry.icon = QStringLiteral("suite-remove");
    entry.categories = QStringLiteral("Utility;");
    EXPECT_EQ(DesktopEntryText(entry),
              QStringLiteral("[Desktop Entry]\nType=Application\nName=Remove\nComment=\n"
                             "Exec=env -- \"TARN_ROOT=/m root\" \"/m root/drive_c/ProgramData/{1}/setup\" REMOVE=TRUE MODIFY=FALSE\n"
                             "Icon=suite-remove\nCategories=Utility;\n"));
}

TEST(DesktopEntryTest, ADocumentOpensWithXdgOpen)
{
    DesktopEntry entry;
    entry.name = QStringLiteral("Manual");
    entry.program = QStringLiteral("/opt/My Docs/manual.pdf");
    entry.document = true;
    EXPECT_TRUE(DesktopEntryText(entry).contains(QStringLiteral("\nExec=xdg-open \"/opt/My Docs/manual.pdf\"\n")))
        << DesktopEntryText(entry).toStdString();
}

// An entry that opens a file type takes the file where the verb's arguments have "%1"
// as a whole argument, else after them; a "%1" inside an argument stays text.
TEST(DesktopEntryTest, AFileTypesEntryTakesTheFileWhereTheVerbHasIt)
{
    const struct {
        const char* arguments;
        const char* exec;
    } cases[] = {
        {"\"%1\"", "Exec=/opt/app/view %f\n"},
        {"/p \"%1\" /quiet", "Exec=/opt/app/view /p %f /quiet\n"},
        {"", "Exec=/opt/app/view %f\n"},
        {"--file=%1", "Exec=/opt/app/view --file=%%1 %f\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        DesktopEntry entry;
        entry.name = QStringLiteral("Viewer");
        entry.program = QStringLiteral("/opt/app/view");
        entry.arguments = QString::fromUtf8(c.arguments);
        entry.mimeType = QStringLiteral("application/x-tables-document");
        const QString text = DesktopEntryText(entry);
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.exec))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("MimeType=application/x-tables-document;\nNoDisplay=true\n")));
    }
}

} // namespace
} // namespace tarn::installer
