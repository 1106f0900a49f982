/*
 * Answers the setup commands' questions about the machine. Host answers (hostname, user, screen,
 * memory, locale, firmware vendor) come from the system. Windows-only answers come from
 * HKEY_LOCAL_MACHINE through ReadMachineText and ReadMachineNumber, each of which opens its own
 * Registry object, so nothing is cached between calls. TakeVersionPart and VersionFromText break
 * dotted version texts into numeric parts for comparison.
 */
#include "setup/system/system_queries.h"

#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "setup/engine/integer_text.h"
#include "setup/engine/language_names.h"
#include "setup/fileutil/path_text.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include <pwd.h>
#include <sys/sysinfo.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

using tarn::registry::Root;
using tarn::registry::ValueType;

// The code page that GetUiLanguage shifts into the high 16 bits of the id.
constexpr quint32 kUnicodeCodePage = 1200;

const QString kCurrentVersionKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion");

const QScreen* primaryScreen()
{
    // Only a QGuiApplication has screens; under a plain QCoreApplication, or with no application
    // at all, this gives null and the screen answers fall to 0.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
}

QString firmwareText(const char* name)
{
    QFile file(QStringLiteral("/sys/class/dmi/id/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // At most 256 bytes are read; a missing or unreadable DMI file gives an empty text.
    return QString::fromUtf8(file.read(256)).trimmed();
}

} // namespace

QString ReadMachineText(const QString& key, const QString& name)
{
    tarn::registry::Registry registry;
    const auto value = registry.value(Root::LocalMachine, key, name);
    // A value of any other type, such as a DWORD, reads as empty, just like an absent value.
    if (!value || (value->type != ValueType::String && value->type != ValueType::ExpandString))
        return {};
    return value->text;
}

std::optional<quint32> ReadMachineNumber(const QString& key, const QString& name)
{
    tarn::registry::Registry registry;
    const auto value = registry.value(Root::LocalMachine, key, name);
    // Only a DWORD counts; a text value such as "6" gives nullopt.
    if (!value || value->type != ValueType::DWord)
        return std::nullopt;
    return value->dword;
}

int ServicePackFromText(const QString& text)
{
    // Counting down makes the largest number win: "Service Pack 10" contains both 1 and 10, and
    // the result is 10.
    for (int n = 10; n >= 1; --n)
        if (text.contains(QString::number(n)))
            return n;
    return 0;
}

OsVersion GetOsVersion()
{
    OsVersion v;
    const QString version = ReadMachineText(kWindowsVersionKey, QStringLiteral("CurrentVersion"));
    // With no dot, left(-1) takes the whole text, so "6" gives major 6 and minor 0, while "5.1"
    // gives 5 and 1.
    const qsizetype dot = version.indexOf(u'.');
    bool majorOk = false, minorOk = false;
    const quint32 major = version.left(dot).toUInt(&majorOk);
    const quint32 minor = dot < 0 ? 0 : version.mid(dot + 1).toUInt(&minorOk);
    // An empty or non-numeric version, or a non-numeric minor after a dot, leaves known false.
    if (!majorOk || (dot >= 0 && !minorOk))
        return v;
    v.known = true;
    v.major = major;
    v.minor = minor;
    // The service pack is read only once the version has parsed; an absent CSDVersion gives 0.
    v.servicePack = ServicePackFromText(ReadMachineText(kWindowsVersionKey, QStringLiteral("CSDVersion")));
    return v;
}

bool IsServerEdition()
{
    return false;
}

QString GetComputerNameText()
{
    char name[256] = {};
    // One byte is held back so the zeroed array stays terminated even when the name fills the
    // buffer.
    if (::gethostname(name, sizeof(name) - 1) != 0)
        return {};
    // The Windows name holds at most 15 characters.
    return QString::fromLocal8Bit(name).section(u'.', 0, 0).left(15).toUpper();
}

QString GetUserOrDomain(bool wantUser)
{
    if (!wantUser)
        return GetComputerNameText(); // a local account's domain is its machine
    // The name of the effective user; a uid with no passwd entry gives an empty text.
    const passwd* pw = ::getpwuid(::geteuid());
    return pw && pw->pw_name ? QString::fromLocal8Bit(pw->pw_name) : QString();
}

std::pair<QString, QString> GetRegisteredOwner()
{
    return {ReadMachineText(kWindowsVersionKey, QStringLiteral("RegisteredOwner")),
            ReadMachineText(kWindowsVersionKey, QStringLiteral("RegisteredOrganization"))};
}

bool IsGroupMember(int relativeId)
{
    switch (relativeId) {
    case 544:
        return ::geteuid() == 0;
    case 545:
        return true;
    default:
        return false;
    }
}

bool IsAdministrator()
{
    return IsGroupMember(544);
}

bool IsUsersMember()
{
    return IsGroupMember(545);
}

bool IsPowerUser()
{
    return IsGroupMember(547);
}

bool IsGuestsMember()
{
    return IsGroupMember(546);
}

UiLanguage GetUiLanguage()
{
    const int lcid = GetUserLanguageId(false);
    const QLocale locale = QLocale::system();
    UiLanguage language;
    // With no user language id the fallback is 1033, paired with the English (United States) name
    // below; the id is then 1033 | (1200 << 16) = 78644233.
    language.id = quint32(lcid ? lcid : 1033) | (kUnicodeCodePage << 16);
    language.name = lcid ? QLocale::languageToString(locale.language()) + QStringLiteral(" (")
                             + QLocale::territoryToString(locale.territory()) + u')'
                         : QStringLiteral("English (United States)");
    return language;
}

int GetColorDepth()
{
    const QScreen* screen = primaryScreen();
    return screen ? screen->depth() : 0;
}

std::pair<int, int> GetScreenSize()
{
    const QScreen* screen = primaryScreen();
    if (!screen)
        return {0, 0};
    const QSize size = screen->size();
    return {size.width(), size.height()};
}

qint64 GetMemoryStatus()
{
    struct sysinfo info {};
    if (::sysinfo(&info) != 0)
        return 0;
    // Total RAM in bytes, since sysinfo counts in units of mem_unit; a failed call gives 0.
    return static_cast<qint64>(info.totalram) * static_cast<qint64>(info.mem_unit);
}

QString GetSpecialFolder(int shellFolderId)
{
    QString folder;
    // Program files and common files take the registry's paths first; any number, including these
    // two when the registry has no text, falls back to the platform's special-folder mapping.
    if (shellFolderId == 38)
        folder = ReadMachineText(kCurrentVersionKey, QStringLiteral("ProgramFilesDir"));
    else if (shellFolderId == 43)
        folder = ReadMachineText(kCurrentVersionKey, QStringLiteral("CommonFilesDir"));
    if (folder.isEmpty()) {
        const auto special = tarn::paths::specialFolderFromShellId(shellFolderId);
        if (special)
            folder = tarn::paths::specialFolderWindows(*special);
    }
    return AddTrailingBackslash(folder);
}

QString GetBootFolder()
{
    // The boot folder comes only from the Setup sub-key; when that value is absent the folder is
    // empty.
    return ReadMachineText(kCurrentVersionKey + QStringLiteral("\\Setup"), QStringLiteral("BootDir"));
}

QString GetFirstCdDrive()
{
    // The machine's drives are folders; none of them is a CD-ROM drive.
    return {};
}

QString GetInternetExplorerVersion()
{
    return ReadMachineText(kInternetExplorerKey, QStringLiteral("Version"));
}

std::optional<quint32> GetWebServerVersion()
{
    const auto major = ReadMachineNumber(kWebServerKey, QStringLiteral("MajorVersion"));
    const auto minor = ReadMachineNumber(kWebServerKey, QStringLiteral("MinorVersion"));
    if (!major || !minor)
        return std::nullopt;
    // Both numbers must be present; a major of 5 and a minor of 1 give 51.
    return *major * 10 + *minor;
}

bool IsVMware()
{
    // The VMware match ignores case; the Virtual PC check below needs the exact case in both DMI
    // fields.
    return firmwareText("sys_vendor").contains(QLatin1String("VMware"), Qt::CaseInsensitive);
}

bool IsVirtualPC()
{
    return firmwareText("sys_vendor").contains(QLatin1String("Microsoft Corporation"))
        && firmwareText("product_name").contains(QLatin1String("Virtual Machine"));
}

qint32 TakeVersionPart(QString& text)
{
    const qsizetype dot = text.indexOf(u'.');
    // This is the last part, where a text that is no integer gives 0 instead of an error.
    if (dot < 0) {
        const qint32 value = ScriptIntegerOr(text, 0);
        text.clear();
        return value;
    }
    const QString part = text.left(dot);
    text.remove(0, dot + 1);
    // A part before a dot must be an integer.
    return RequireScriptInteger(part);
}

FileVersion VersionFromText(const QString& text)
{
    // Works on a copy, so the caller's text is left as it was; "6.0.2800.1106" gives 6, 0, 2800,
    // 1106, and "5.5" gives 5, 5, 0, 0.
    QString rest = text;
    FileVersion v;
    v.major = quint32(TakeVersionPart(rest));
    v.minor = quint32(TakeVersionPart(rest));
    v.release = quint32(TakeVersionPart(rest));
    v.build = quint32(TakeVersionPart(rest));
    return v;
}

} // namespace tarn::setup
