// The setup program's command table as the program puts it together: every command of
// the script language reaches the handler of its group, and nothing else is in it.
#include "setup/dialogs/wizard_dialog_manager.h"
#include "setup/engine/command_table.h"
#include "setup/engine/script_check.h"
#include "setup/shell/setup_program.h"

#include <QSet>

#include "tests/setup/engine/script_fixture.h"
#include "tests/support/script_text.h"

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

namespace {

// The table the setup program runs with, dialogs included.
class ProgramTable {
public:
    // dialogs must point at the manager before SetupProgram is built from the environment. Members
    // are destroyed in reverse order of declaration, so the program goes first, while the
    // environment and manager it was given still exist.
    ProgramTable()
    {
        m_environment.dialogs = &m_dialogs;
        m_program = std::make_unique<SetupProgram>(m_environment);
    }
    // The engine context of the running program. Its commands field is the table under test.
    EngineContext& ctx() { return m_program->context(); }

private:
    dialogs::WizardDialogManager m_dialogs;
    SetupEnvironment m_environment;
    std::unique_ptr<SetupProgram> m_program;
};

} // namespace

// Checks the table three ways: every language name has a real handler, every ignored name maps to
// RunNothing, and the table holds no other names.
TEST(CommandTable, EveryCommandOfTheScriptLanguageReachesItsGroupsHandler)
{
    ProgramTable program;
    const CommandTable& table = program.ctx().commands;

    const QStringList language{
        "GoTo Label", "If", "Else If", "Else", "End", "Wizard Loop", "Terminate Install", "Terminate with Exit Code",
        "Reboot Computer", "Reboot and Resume",
        "Set Variable", "Localization Variable", "Parse String", "Replace String", "Convert Case", "Mathematics",
        "Evaluate Expression", "Get Temporary File", "Get Environment", "Set Environment",
        "Web Media Block",
        "Create Folder", "Create Shortcut", "Advertised Shortcut", "Copy/Move Local Files", "Delete Files",
        "Delete Files Recursive", "Find All Files", "Does File/Folder Exist", "Get File Version", "Check File Version",
        "Extract Path", "Convert Path", "Check Disk Space", "Get Folder Location", "Install Files", "Extract 7Zip Archive",
        "Edit INI File", "Get INI File Settings", "Read from Text File", "Write to Text File",
        "Read Registry", "Check Registry", "Write Registry", "Delete Registry", "Create File Type", "Advertised File Type",
        "Register Library",
        "Run Program", "Run Program As", "Run Light Mode Setup",
        "Check Process", "Terminate Program", "Check Service", "Control Service", "Install Service", "Create Share",
        "Delete Share", "Set Access Control", "Schedule Task", "Delete Scheduled Task", "Create ODBC DSN", "Install ODBC Driver",
        "Get OS or SP Level", "Get System Settings",
        "Display Dialog", "Hide Dialog",
        "Get Component Space", "Get Component State", "Set Component State", "Set Component Space", "Set Component Choice",
        "Set Component Visibility", "Delete Component", "Define Component",
        "MessageBox", "MessageBalloon", "System Tray",
        "Get IIS Site List", "Get IIS Site Index", "Get IIS Property", "Set IIS Property", "Create IIS Site",
        "Create Virtual Folder", "Delete IIS Site", "Delete Virtual Folder", "Control IIS Site", "IIS Anonymous User",
        "Install Assembly", "Generate Native Images", "Run .NET Installer Class", "Register Assembly", "Remove Assemblies",
        "Is MSI Setup Installed", "Apply Changes", "Apply Patch", "Transform Instance", "Save Feature Selections",
        "Load Feature Selections", "Set 64 Bit Mode"};
    // Names the interpreter passes over on purpose.
    const QStringList doNothing{"Label", "Comment", "Ignore", "Code Folding Region", "Compiler Variable End"};

    // Each language name must be found and must have a real handler, neither null nor RunNothing;
    // the name is printed on failure.
    for (const QString& name : language) {
        const CommandSpec* spec = table.find(name);
        ASSERT_NE(spec, nullptr) << name.toStdString();
        EXPECT_NE(spec->handler, nullptr) << name.toStdString();
        EXPECT_NE(spec->handler, RunNothing) << name.toStdString();
    }
    // A name missing from the table yields nullptr, which fails the comparison with RunNothing.
    for (const QString& name : doNothing)
        EXPECT_EQ(table.find(name) ? table.find(name)->handler : nullptr, RunNothing) << name.toStdString();
    // Removing every listed name from the table's own names leaves only the extra ones. The
    // failure message joins them with commas.
    const QList<QString> known = table.names();
    QSet<QString> unexpected(known.cbegin(), known.cend());
    for (const QString& name : language + doNothing)
        unexpected.remove(name);
    EXPECT_TRUE(unexpected.isEmpty()) << QStringList(unexpected.cbegin(), unexpected.cend()).join(", ").toStdString();
}

// Runs each script through the check and compares the return code and the message.
TEST(CommandTable, TheScriptCheckAppliesTheRulesEachGroupGaveItsCommands)
{
    struct Case {
        QString script;
        QString message; // empty: the script passes
    };
    // The last two cases define a variable in a command of one group and use it in a command of
    // another group. Such scripts must pass.
    const Case cases[] = {
        {Cmd("Is MSI Setup Installed", {"{x}", ""}), "Variable required"},
        {Cmd("Find All Files", {"C:\\", "*.*", "TRUE", ""}), "Variable required"},
        {Cmd("Check Disk Space", {""}), "Variable required"},
        {Cmd("Display Dialog", {""}), "Dialog name not specified"},
        {Cmd("Display Dialog", {"Welcome", "", "TRUE", "$NOPE$"}), "Variable not defined: $NOPE$"},
        {Cmd("Delete Files", {"C:\\x", "*.*", "FALSE", "FALSE"}), "At least one delete mode must be selected"},
        {Cmd("Install Files", {"a", "b", ""}),
         "A target folder must be specified for files that are being installed.\rThe value $TARGETDIR$ represents the destination folder chosen by the user."},
        {Cmd("Web Media Block", {"bad|name", "http://x"}), "Web Media Block name must be a legal file name"},
        {Cmd("Web Media Block", {"Block", ""}), "Web Media Block must have at least one download URL"},
        {Cmd("Get Folder Location", {"$FOLDER$", "5"}) + Cmd("Convert Case", {"FOLDER", "TRUE"}), ""},
        {Cmd("Read Registry", {"VALUE", "0", "SOFTWARE\\Tarn", "Port"}) + Cmd("Convert Case", {"VALUE", "TRUE"}), ""},
    };
    for (const Case& c : cases) {
        // Each case gets a new program, so nothing that one script defines carries over into the
        // next.
        ProgramTable program;
        // PackAndRead turns the script text into the command lists that the check walks.
        program.ctx().lists = PackAndRead(c.script);
        QString message;
        // CheckScript returns -1 when the script passes and 0 when it fails, and fills message in
        // both cases.
        EXPECT_EQ(CheckScript(program.ctx(), message), c.message.isEmpty() ? -1 : 0) << c.script.toStdString();
        EXPECT_EQ(message, c.message.isEmpty() ? QStringLiteral("Script compiled successfully") : c.message);
    }
}
