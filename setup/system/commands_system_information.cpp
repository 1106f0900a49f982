// "Get OS or SP Level" and "Get System Settings": what a script may ask about the
// machine.
#include "setup/engine/command_call.h"
#include "setup/engine/command_table.h"
#include "setup/engine/integer_text.h"
#include "setup/fileutil/path_text.h"
#include "setup/fileutil/shell_helpers.h"
#include "setup/system/system_commands.h"
#include "setup/system/system_queries.h"
#include "setup/system/wow64_mode.h"

#include <stdexcept>

namespace tarn::setup {

namespace {

// Bytes in a mebibyte, used for the memory thresholds of items 1 to 7.
constexpr qint64 kMiB = 1024 * 1024;

QString osName(const OsVersion& v)
{
    // With no known version the name is empty, not UNKNOWN.
    if (!v.known)
        return {};
    struct Name {
        bool nt;
        quint32 major, minor;
        const char* name;
    };
    // An entry matches on the NT flag and on both version numbers; a pair the table lacks, such as
    // NT 6.1, gives UNKNOWN.
    static constexpr Name kNames[] = {
        {true, 4, 0, "NT4"}, {true, 5, 0, "2000"}, {true, 5, 1, "XP"}, {true, 5, 2, "2003"}, {true, 6, 0, "VISTA"},
        {false, 4, 0, "95"}, {false, 4, 10, "98"}, {false, 4, 11, "98SE"}, {false, 4, 90, "ME"},
    };
    for (const Name& n : kNames)
        if (n.nt == v.isNt && n.major == v.major && n.minor == v.minor)
            return QString::fromLatin1(n.name);
    return QStringLiteral("UNKNOWN");
}

void runGetOsOrSpLevel(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Both);
    const OsVersion v = GetOsVersion();
    QString result;
    // Parameter 2 true asks for the name; false asks for the service-pack number, which is empty
    // when the version is unknown.
    if (ScriptTextToBool(call.param(2)))
        result = osName(v);
    else if (v.known)
        result = QString::number(v.servicePack);
    call.setResultPlain(1, result);
}

bool versionAtLeast(const OsVersion& v, quint32 major, quint32 minor)
{
    // Compares major first, then minor: 5.1 is at least 5.0, while 4.90 is not at least 5.0.
    return v.known && (v.major > major || (v.major == major && v.minor >= minor));
}

bool screenAtLeast(int w, int h)
{
    const auto [width, height] = GetScreenSize();
    // Either orientation counts, so a 768 x 1024 screen meets a 1024 x 768 threshold.
    return (width >= w && height >= h) || (height >= w && width >= h);
}

bool internetExplorerAtLeast(const char* threshold)
{
    const QString version = GetInternetExplorerVersion();
    // An absent version is never at least any threshold.
    if (version.isEmpty())
        return false;
    // Both dotted texts become four numeric parts before the comparison, so 6.0.2800.1106 ranks
    // above 5.5.4807.2300.
    return CompareVersions(VersionFromText(version), VersionFromText(QString::fromLatin1(threshold))) >= 0;
}

bool webServerAtLeast(quint32 major, quint32 minor)
{
    const auto version = GetWebServerVersion();
    // Compares on the same major * 10 + minor scale, so a threshold of 5.1 becomes 51.
    return version && *version >= major * 10 + minor;
}

QString accountLevel()
{
    // Levels are checked from the highest down; the first group that holds names the level, and
    // ERROR is returned when none does.
    if (IsAdministrator())
        return QStringLiteral("ADMIN");
    if (IsPowerUser())
        return QStringLiteral("POWER");
    if (IsUsersMember())
        return QStringLiteral("USER");
    if (IsGuestsMember())
        return QStringLiteral("GUEST");
    return QStringLiteral("ERROR");
}

// The answer for an item; nullopt for a number outside 0 to 75, which gives an empty
// text.
std::optional<QString> systemSetting(qint32 item)
{
    // Each table is indexed by the item's offset within its range, so item 3 reads kMemory[2],
    // which is 128.
    static constexpr int kMemory[] = {32, 64, 128, 256, 512, 1024, 2048};
    static constexpr int kScreens[][2] = {{800, 600}, {1024, 768}, {1280, 1024}, {1600, 1200}, {1920, 1440}};
    static constexpr int kDepths[] = {8, 16, 24, 32};
    static constexpr quint32 kVersions[][2] = {{4, 0}, {4, 10}, {4, 11}, {4, 90}, {4, 0}, {5, 0}, {5, 1}, {5, 2}};
    static constexpr const char* kExplorer[] = {
        "6.0.2800.1106", "6.0.2600.0",     "5.5.4807.2300", "5.5.4522.1800", "5.5.4134.100",  "5.0.3502.5400",
        "5.0.3314.2100", "5.0.2919.6307",  "5.0.2014.213",  "4.72.3612.1707", "4.72.3110.3",  "4.72.2106.7",
        "4.71.1712.5",   "4.70.1300.0",    "4.70.1215.0",   "4.70.1155.0",
    };
    static constexpr quint32 kWebServers[][2] = {{6, 0}, {5, 1}, {5, 0}, {4, 0}, {3, 0}, {2, 0}};
    const auto flag = [](bool b) { return std::optional<QString>(BoolToScriptText(b)); };

    const OsVersion os = GetOsVersion();
    if (item == 0)
        return flag(IsAdministrator());
    // The threshold is 2 MiB below the listed size, so item 3 asks for at least 126 MiB.
    if (item >= 1 && item <= 7)
        return flag(GetMemoryStatus() >= qint64(kMemory[item - 1] - 2) * kMiB);
    // Items 8 to 12 run from 800 x 600 up to 1920 x 1440.
    if (item >= 8 && item <= 12)
        return flag(screenAtLeast(kScreens[item - 8][0], kScreens[item - 8][1]));
    if (item >= 13 && item <= 16)
        return flag(GetColorDepth() >= kDepths[item - 13]);
    if (item == 17)
        return flag(!os.isNt);
    if (item == 18)
        return flag(os.isNt);
    // Items 19 to 26 look up their version threshold in kVersions at item minus 19.
    if (item >= 19 && item <= 26)
        return flag(versionAtLeast(os, kVersions[item - 19][0], kVersions[item - 19][1]));
    // Item 27 asks for service pack 1 or later, and item 32 for service pack 6 or later.
    if (item >= 27 && item <= 32)
        return flag(os.known && os.servicePack >= item - 26);
    // The id packs the language together with the code page; see GetUiLanguage.
    if (item == 33)
        return QString::number(GetUiLanguage().id);
    if (item == 34)
        return GetUiLanguage().name;
    if (item == 35)
        return GetRegisteredOwner().first;
    if (item == 36)
        return GetRegisteredOwner().second;
    // Item 37 asks for the newest listed version and item 52 for the oldest.
    if (item >= 37 && item <= 52)
        return flag(internetExplorerAtLeast(kExplorer[item - 37]));
    if (item >= 53 && item <= 58)
        return flag(webServerAtLeast(kWebServers[item - 53][0], kWebServers[item - 53][1]));
    switch (item) {
    case 59:
        return QString(); // no web server runs here, so it has no anonymous account
    case 60:
        return GetUserOrDomain(true);
    case 61:
        return GetComputerNameText();
    case 62:
        return GetUserOrDomain(false);
    case 63:
        return accountLevel();
    case 64:
        return QString::number(GetScreenDpi());
    case 65:
        return flag(IsWow64());
    case 66:
    case 67:
    case 68:
        return flag(false); // no tablet, media-centre or server edition of Windows
    case 69:
        return flag(versionAtLeast(os, 6, 0));
    case 70:
        return flag(IsVMware());
    case 71:
        return flag(IsVirtualPC());
    case 72:
        return flag(internetExplorerAtLeast("7.0.5730.11"));
    case 73:
        return flag(webServerAtLeast(7, 0));
    case 74:
        return flag(!IsVMware() && !IsVirtualPC());
    case 75:
        return GetProcessorArchitecture();
    default:
        return std::nullopt;
    }
}

void runGetSystemSettings(CommandCall& call)
{
    // The item is read before the scope opens; an item that is no integer raises an error, while
    // an out-of-range one gives an empty result.
    const qint32 item = RequireScriptInteger(call.param(2));
    QString result;
    {
        Wow64Scope scope(call.ctx, Wow64Scope::Both);
        // The nullopt of an unknown item becomes an empty text.
        result = systemSetting(item).value_or(QString());
    }
    call.setResultPlain(1, result);
}

} // namespace

void AddSystemInformationCommands(CommandTable& table)
{
    // Both commands define the variable named in parameter 1 as their result.
    AddCommand(table, "Get OS or SP Level", runGetOsOrSpLevel, {CheckRule::defines(1)});
    AddCommand(table, "Get System Settings", runGetSystemSettings, {CheckRule::defines(1)});
}

} // namespace tarn::setup
