// Commands whose handlers come with later parts of the setup program. They are in the
// table now, with their parameter rules, so the script check already knows them and a
// script that uses one fails with a clear message instead of silently doing nothing.
#include "setup/engine/command_call.h"
#include "setup/engine/script_check.h"
#include "setup/engine/script_error.h"
#include "setup/engine/script_variables.h"

namespace tarn::setup {

namespace {

using R = CheckRule;

// Shared message for the rules that demand a variable in parameter 2 or 4 of Find All Files, Check
// Disk Space and Is MSI Setup Installed.
const QString kVariableRequired = QStringLiteral("Variable required");

std::optional<QString> checkWebMediaBlock(CheckCall& call)
{
    const QString name = call.param(1);
    // Only the part after the last backslash or colon is checked, so a drive or folder prefix is
    // allowed. When neither character occurs, cut is -1 and the whole name is checked. For
    // example, "C:\web\a?b" leaves "a?b", which fails on the "?".
    const qsizetype cut = std::max(name.lastIndexOf(u'\\'), name.lastIndexOf(u':'));
    const QString file = name.mid(cut + 1);
    for (QChar c : QStringLiteral("/*?\"<>|"))
        if (file.contains(c))
            return QStringLiteral("Web Media Block name must be a legal file name");
    // An empty block name passes both checks; only a named block must have parameter 2, its first
    // download URL.
    if (!name.isEmpty() && call.param(2).isEmpty())
        return QStringLiteral("Web Media Block must have at least one download URL");
    return std::nullopt;
}

std::optional<QString> checkDeleteFiles(CheckCall& call)
{
    // Parameters 3 and 4 are the two delete modes as script text. The check fails only when
    // ScriptTextToBool reads both of them as false.
    if (!ScriptTextToBool(call.param(3)) && !ScriptTextToBool(call.param(4)))
        return QStringLiteral("At least one delete mode must be selected");
    return std::nullopt;
}

std::optional<QString> checkDisplayDialogResult(CheckCall& call)
{
    // Parameter 4 is optional. When given, the name is reduced by PlainVariableName before the
    // existence test, but the error message shows it as written in the script.
    const QString variable = call.param(4);
    if (!variable.isEmpty() && !call.ctx.ScriptVariables.VariableExists(PlainVariableName(variable)))
        return QStringLiteral("Variable not defined: ") + variable;
    return std::nullopt;
}

// One table row: the command name as a Latin-1 literal and the check rules applied to its
// parameters.
struct Pending {
    const char* name;
    QList<CheckRule> checks;
};

} // namespace

// Shared handler for every command added here. It throws ScriptError with the command's own name,
// so a script reaching one of these commands stops with that message instead of going on.
void RunUnavailableCommand(CommandCall& call)
{
    throw ScriptError(QStringLiteral("The command \"") + call.name()
                      + QStringLiteral("\" is not available in this build of the setup program."));
}

void AddPendingCommands(CommandTable& table)
{
    // Each row's rules are passed to the table unchanged. Install Files carries a two-part message
    // joined by a carriage return, and Display Dialog combines a required name, a variable rule on
    // parameter 2 and the custom check of parameter 4.
    const Pending pending[] = {
        // Web media.
        {"Web Media Block", {R::customCheck(checkWebMediaBlock)}},
        // Files and folders.
        {"Create Folder", {}},
        {"Create Shortcut", {}},
        {"Advertised Shortcut", {}},
        {"Copy/Move Local Files", {}},
        {"Delete Files", {R::customCheck(checkDeleteFiles)}},
        {"Delete Files Recursive", {}},
        {"Find All Files", {R::required(4, kVariableRequired), R::defines(4)}},
        {"Does File/Folder Exist", {R::defines(1)}},
        {"Get File Version", {R::defines(2)}},
        {"Check File Version", {R::defines(1)}},
        {"Extract Path", {R::definedVariable(1)}},
        {"Convert Path", {R::definedVariable(1)}},
        {"Check Disk Space", {R::required(1, kVariableRequired), R::defines(1)}},
        {"Get Folder Location", {R::defines(1)}},
        {"Install Files", {R::required(3, QStringLiteral("A target folder must be specified for files that are being installed.\r"
                                                          "The value $TARGETDIR$ represents the destination folder chosen by the user."))}},
        {"Extract 7Zip Archive", {R::defines(3)}},
        // INI and text files.
        {"Edit INI File", {}},
        {"Get INI File Settings", {R::defines(1)}},
        {"Read from Text File", {R::defines(2), R::defines(3)}},
        {"Write to Text File", {}},
        // Registry.
        {"Read Registry", {R::defines(1)}},
        {"Check Registry", {R::defines(1)}},
        {"Write Registry", {}},
        {"Delete Registry", {}},
        {"Create File Type", {}},
        {"Advertised File Type", {}},
        {"Register Library", {R::definesWhenNotEmpty(3)}},
        // Programs.
        {"Run Program", {R::definesWhenNotEmpty(4)}},
        {"Run Program As", {R::definesWhenNotEmpty(8)}},
        {"Run Light Mode Setup", {R::defines(2)}},
        // Services, processes, shares, access control, tasks, ODBC.
        {"Check Process", {R::definesWhenNotEmpty(2)}},
        {"Terminate Program", {}},
        {"Check Service", {R::definesWhenNotEmpty(3)}},
        {"Control Service", {}},
        {"Install Service", {}},
        {"Create Share", {}},
        {"Delete Share", {}},
        {"Set Access Control", {}},
        {"Schedule Task", {}},
        {"Delete Scheduled Task", {}},
        {"Create ODBC DSN", {}},
        {"Install ODBC Driver", {}},
        // System information.
        {"Get OS or SP Level", {R::defines(1)}},
        {"Get System Settings", {R::defines(1)}},
        // Dialogs.
        {"Display Dialog", {R::required(1, QStringLiteral("Dialog name not specified")), R::definesWhenNotEmpty(2),
                            R::customCheck(checkDisplayDialogResult)}},
        {"Hide Dialog", {}},
        // Components.
        {"Get Component Space", {R::definesWhenNotEmpty(2)}},
        {"Get Component State", {R::definesWhenNotEmpty(2)}},
        {"Set Component State", {}},
        {"Set Component Space", {}},
        {"Set Component Choice", {}},
        {"Set Component Visibility", {}},
        {"Delete Component", {}},
        {"Define Component", {}},
        // Messages, balloons, tray.
        {"MessageBox", {R::definesWhenNotEmpty(5)}},
        {"MessageBalloon", {}},
        {"System Tray", {}},
        // Web server.
        {"Get IIS Site List", {R::defines(1)}},
        {"Get IIS Site Index", {R::defines(2)}},
        {"Get IIS Property", {R::defines(1)}},
        {"Set IIS Property", {}},
        {"Create IIS Site", {}},
        {"Create Virtual Folder", {}},
        {"Delete IIS Site", {}},
        {"Delete Virtual Folder", {}},
        {"Control IIS Site", {}},
        {"IIS Anonymous User", {R::definesWhenNotEmpty(1)}},
        // .NET.
        {"Install Assembly", {}},
        {"Generate Native Images", {}},
        {"Run .NET Installer Class", {}},
        {"Register Assembly", {}},
        {"Remove Assemblies", {}},
        // Installer.
        {"Is MSI Setup Installed", {R::required(2, kVariableRequired), R::defines(2)}},
        {"Apply Changes", {R::definesWhenNotEmpty(2)}},
        {"Apply Patch", {R::definesWhenNotEmpty(1)}},
        {"Transform Instance", {}},
        {"Save Feature Selections", {}},
        {"Load Feature Selections", {}},
        {"Set 64 Bit Mode", {}},
    };
    // Each name is converted from Latin-1; every name in the table is plain ASCII. Each command
    // gets RunUnavailableCommand as its handler and false for the spec's last field.
    for (const Pending& p : pending)
        table.add(CommandSpec{QString::fromLatin1(p.name), RunUnavailableCommand, p.checks, false});
}

} // namespace tarn::setup
