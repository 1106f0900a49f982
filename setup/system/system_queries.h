// What the setup program can ask about the machine. Where this machine has an answer
// (memory, screen, colour depth, user, administrator, language) it is the real one.
// The answers that only Windows has (its version and service pack, Internet Explorer,
// the web server, the registered owner) come from the machine's registry, where an
// installation or a test sets them; unset, they read as empty, 0 or false.
#pragma once

#include "setup/fileutil/file_version.h"

#include <QString>

#include <optional>

namespace tarn::setup {

struct EngineContext;

// The registry values that stand for the Windows-only answers (HKEY_LOCAL_MACHINE):
//   "SOFTWARE\Microsoft\Windows NT\CurrentVersion": "CurrentVersion" ("5.1"),
//       "CSDVersion" ("Service Pack 2"), "RegisteredOwner", "RegisteredOrganization"
//   "SOFTWARE\Microsoft\Internet Explorer": "Version" ("6.0.2900.2180")
//   "SOFTWARE\Microsoft\InetStp": "MajorVersion", "MinorVersion" (numbers)
inline const QString kWindowsVersionKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion");
inline const QString kInternetExplorerKey = QStringLiteral("SOFTWARE\\Microsoft\\Internet Explorer");
inline const QString kWebServerKey = QStringLiteral("SOFTWARE\\Microsoft\\InetStp");

struct OsVersion {
    bool known = false; // false when the machine's registry names no version
    bool isNt = true;
    quint32 major = 0, minor = 0;
    int servicePack = 0;
};

OsVersion GetOsVersion();
// The largest n from 10 down to 1 whose decimal text occurs in the text, else 0.
int ServicePackFromText(const QString& text);
bool IsServerEdition();
QString GetComputerNameText();
QString GetUserOrDomain(bool wantUser);
// (owner, organization)
std::pair<QString, QString> GetRegisteredOwner();

// Membership in a built-in group by its relative id: 544 Administrators (root here),
// 545 Users (every account), 546 Guests and 547 Power Users (nobody).
bool IsGroupMember(int relativeId);
// The machine's administrator is root; every account is a user.
bool IsAdministrator();
bool IsUsersMember();
bool IsPowerUser();
bool IsGuestsMember();

struct UiLanguage {
    QString name;
    quint32 id = 0; // language in the low 16 bits, code page (1200) in the high 16 bits
};
UiLanguage GetUiLanguage();

int GetColorDepth();
// (width, height) of the primary screen; (0, 0) without one.
std::pair<int, int> GetScreenSize();
qint64 GetMemoryStatus();

// A registry text of HKEY_LOCAL_MACHINE; empty when absent or not text.
QString ReadMachineText(const QString& key, const QString& name);
// A registry number of HKEY_LOCAL_MACHINE.
std::optional<quint32> ReadMachineNumber(const QString& key, const QString& name);

// The folder of a shell folder number, with a trailing backslash; program files (38)
// and common files (43) as the registry names them when it does. Empty for a number
// that names no folder.
QString GetSpecialFolder(int shellFolderId);
QString GetBootFolder();
QString GetFirstCdDrive();

QString GetInternetExplorerVersion();
// The IIS version as major * 10 + minor; nullopt without the key or its numbers.
std::optional<quint32> GetWebServerVersion();

bool IsVMware();
bool IsVirtualPC();

// Removes the first dot-separated part (and its dot) from a version text and returns
// it as a number: a text without a dot gives its own value (0 when it is no integer)
// and becomes empty; an empty text gives 0; a part before a dot that is no integer
// raises a ScriptError.
qint32 TakeVersionPart(QString& text);
// Four parts of a version text; missing parts are 0.
FileVersion VersionFromText(const QString& text);

} // namespace tarn::setup
