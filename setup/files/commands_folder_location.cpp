// "Get Folder Location": the script's folder codes mapped onto this machine's special
// folders.
#include "setup/engine/command_call.h"
#include "setup/engine/integer_text.h"
#include "setup/fileutil/file_utilities.h"
#include "setup/files/file_commands.h"
#include "setup/system/system_queries.h"
#include "setup/system/wow64_mode.h"

#include "platform/registry/registry.h"

namespace tarn::setup {

namespace {

using tarn::registry::Root;

// Pairs a script folder code with the shell folder number passed to GetSpecialFolder for the
// current user and, where there is one, for all users.
struct FolderCode {
    int code;
    int userFolder;      // shell folder number
    int allUsersFolder;  // the same for all users; -1 when the code has only one
};

// Codes 9, 10, 23 and 25 to 27 are absent here because folderOf resolves them by other means; a
// code found here never reaches the switch.
constexpr FolderCode kFolderCodes[] = {
    {0, 32, -1},  {1, 33, -1},  {2, 5, 46},   {3, 6, 31},   {4, 13, 53},  {5, 39, 54},  {6, 14, 55},
    {7, 19, -1},  {8, 27, -1},  {11, 48, 47}, {12, 11, 22}, {13, 7, 24},  {14, 2, 23},  {15, 26, 35},
    {16, 59, -1}, {17, 0, 25},  {18, 20, -1}, {19, 40, 62}, {20, 38, 43}, {21, 8, -1},  {22, 9, -1},
    {24, 21, -1},
};

QString readText(Root root, const QString& key, const QString& name)
{
    tarn::registry::Registry registry;
    const auto value = registry.value(root, key, name);
    // Only string and expandable-string values count; a missing value or one of any other type
    // gives empty text, which callers take as not found.
    if (!value || (value->type != tarn::registry::ValueType::String && value->type != tarn::registry::ValueType::ExpandString))
        return {};
    return value->text;
}

QString quickLaunchFolder()
{
    // The path is built on the current user's application-data folder; when that value is missing
    // the result is empty.
    const QString appData = readText(Root::CurrentUser,
                                     QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders"),
                                     QStringLiteral("AppData"));
    if (appData.isEmpty())
        return {};
    return AddTrailingBackslash(appData) + QStringLiteral("Microsoft\\Internet Explorer\\Quick Launch\\");
}

QString webRootFolder()
{
    // The web server's configured root is tried first, then the virtual-root values named "/" and
    // "/,".
    QString root = readText(Root::LocalMachine, QStringLiteral("SOFTWARE\\Microsoft\\InetStp"), QStringLiteral("PathWWWRoot"));
    if (!root.isEmpty())
        return root;
    const QString roots = QStringLiteral("SYSTEM\\CurrentControlSet\\Services\\W3SVC\\Parameters\\Virtual Roots");
    for (const QString& name : {QStringLiteral("/"), QStringLiteral("/,")}) {
        // Only the text before the first comma is kept: "D:\site,,1" yields D:\site.
        root = readText(Root::LocalMachine, roots, name).section(u',', 0, 0);
        if (!root.isEmpty())
            return root;
    }
    return {};
}

QString systemFolder(const EngineContext& ctx)
{
    // A 32-bit process on a 64-bit system, with the script's mode set to Win32 in any case, gets
    // the WOW64 system folder; if that comes back empty, the ordinary one is used.
    if (IsWow64() && ctx.mode64.compare(QLatin1String("Win32"), Qt::CaseInsensitive) == 0) {
        const QString wow64 = GetSystemWow64Folder();
        if (!wow64.isEmpty())
            return wow64;
    }
    return GetSystemFolder();
}

// The folder of a code; empty for a code that names none (outside 0 to 27).
QString folderOf(const EngineContext& ctx, qint32 code, bool allUsers)
{
    for (const FolderCode& c : kFolderCodes)
        if (c.code == code)
            return GetSpecialFolder(allUsers && c.allUsersFolder >= 0 ? c.allUsersFolder : c.userFolder);
    switch (code) {
    case 9:
        return GetBootFolder();
    case 10:
        return GetFirstCdDrive();
    case 23:
        return systemFolder(ctx);
    case 25:
        return GetWindowsFolder();
    case 26:
        return quickLaunchFolder();
    case 27:
        return webRootFolder();
    default:
        return {};
    }
}

void runGetFolderLocation(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Both);
    const qint32 code = RequireScriptInteger(call.param(2));
    const QString folder = folderOf(call.ctx, code, ScriptTextToBool(call.param(3)));
    // The folder is stored in parameter 1's variable with a trailing backslash added.
    call.setResultPlain(1, AddTrailingBackslash(folder));
}

} // namespace

void AddFolderLocationCommand(CommandTable& table)
{
    AddCommand(table, "Get Folder Location", runGetFolderLocation, {CheckRule::defines(1)});
}

} // namespace tarn::setup
