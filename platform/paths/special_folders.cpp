#include "platform/paths/paths.h"

#include "platform/paths/native_files.h"

#include <QMutex>
#include <QMutexLocker>

#include <array>
#include <optional>

#include <pwd.h>
#include <unistd.h>

namespace tarn::paths {

namespace {

struct FolderEntry {
    SpecialFolder folder;
    int shellId; // the shell's number for the folder
    const char* windowsPath; // "%USER%" stands for the user's folder name
};

// Fixed places inside drive C:, laid out as a current Windows lays them out so that
// paths an install script builds from them look familiar.
constexpr std::array kFolders{
    FolderEntry{SpecialFolder::Desktop, 0, "C:\\Users\\%USER%\\Desktop"},
    FolderEntry{SpecialFolder::Programs, 2,
                "C:\\Users\\%USER%\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"},
    FolderEntry{SpecialFolder::Personal, 5, "C:\\Users\\%USER%\\Documents"},
    FolderEntry{SpecialFolder::Favorites, 6, "C:\\Users\\%USER%\\Favorites"},
    FolderEntry{SpecialFolder::Startup, 7,
                "C:\\Users\\%USER%\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    FolderEntry{SpecialFolder::Recent, 8, "C:\\Users\\%USER%\\AppData\\Roaming\\Microsoft\\Windows\\Recent"},
    FolderEntry{SpecialFolder::SendTo, 9, "C:\\Users\\%USER%\\AppData\\Roaming\\Microsoft\\Windows\\SendTo"},
    FolderEntry{SpecialFolder::StartMenu, 11,
                "C:\\Users\\%USER%\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu"},
    FolderEntry{SpecialFolder::Music, 13, "C:\\Users\\%USER%\\Music"},
    FolderEntry{SpecialFolder::Videos, 14, "C:\\Users\\%USER%\\Videos"},
    FolderEntry{SpecialFolder::NetHood, 19,
                "C:\\Users\\%USER%\\AppData\\Roaming\\Microsoft\\Windows\\Network Shortcuts"},
    FolderEntry{SpecialFolder::Fonts, 20, "C:\\Windows\\Fonts"},
    FolderEntry{SpecialFolder::Templates, 21,
                "C:\\Users\\%USER%\\AppData\\Roaming\\Microsoft\\Windows\\Templates"},
    FolderEntry{SpecialFolder::CommonStartMenu, 22, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu"},
    FolderEntry{SpecialFolder::CommonPrograms, 23, "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs"},
    FolderEntry{SpecialFolder::CommonStartup, 24,
                "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    FolderEntry{SpecialFolder::CommonDesktop, 25, "C:\\Users\\Public\\Desktop"},
    FolderEntry{SpecialFolder::AppData, 26, "C:\\Users\\%USER%\\AppData\\Roaming"},
    FolderEntry{SpecialFolder::PrintHood, 27,
                "C:\\Users\\%USER%\\AppData\\Roaming\\Microsoft\\Windows\\Printer Shortcuts"},
    FolderEntry{SpecialFolder::LocalAppData, 28, "C:\\Users\\%USER%\\AppData\\Local"},
    FolderEntry{SpecialFolder::CommonFavorites, 31, "C:\\Users\\Public\\Favorites"},
    FolderEntry{SpecialFolder::InternetCache, 32,
                "C:\\Users\\%USER%\\AppData\\Local\\Microsoft\\Windows\\INetCache"},
    FolderEntry{SpecialFolder::Cookies, 33, "C:\\Users\\%USER%\\AppData\\Roaming\\Microsoft\\Windows\\Cookies"},
    FolderEntry{SpecialFolder::CommonAppData, 35, "C:\\ProgramData"},
    FolderEntry{SpecialFolder::Windows, 36, "C:\\Windows"},
    FolderEntry{SpecialFolder::System, 37, "C:\\Windows\\System32"},
    FolderEntry{SpecialFolder::ProgramFiles, 38, "C:\\Program Files"},
    FolderEntry{SpecialFolder::Pictures, 39, "C:\\Users\\%USER%\\Pictures"},
    FolderEntry{SpecialFolder::Profile, 40, "C:\\Users\\%USER%"},
    FolderEntry{SpecialFolder::CommonFiles, 43, "C:\\Program Files\\Common Files"},
    FolderEntry{SpecialFolder::CommonDocuments, 46, "C:\\Users\\Public\\Documents"},
    FolderEntry{SpecialFolder::CommonAdminTools, 47,
                "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools"},
    FolderEntry{SpecialFolder::AdminTools, 48,
                "C:\\Users\\%USER%\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Administrative Tools"},
    FolderEntry{SpecialFolder::CommonMusic, 53, "C:\\Users\\Public\\Music"},
    FolderEntry{SpecialFolder::CommonPictures, 54, "C:\\Users\\Public\\Pictures"},
    FolderEntry{SpecialFolder::CommonVideos, 55, "C:\\Users\\Public\\Videos"},
    FolderEntry{SpecialFolder::CdBurnArea, 59, "C:\\Users\\%USER%\\AppData\\Local\\Microsoft\\Windows\\Burn\\Burn"},
    FolderEntry{SpecialFolder::Profiles, 62, "C:\\Users"},
    // The shell has no number for the temporary folder; it is the per-user one.
    FolderEntry{SpecialFolder::Temp, -1, "C:\\Users\\%USER%\\AppData\\Local\\Temp"},
};

bool isUsableFolderName(const QString& name)
{
    static const QString forbidden = QStringLiteral("\\/:*?\"<>|");
    if (name.isEmpty() || name == u"." || name == u"..")
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || forbidden.contains(c))
            return false;
    }
    return true;
}

// The account name from the password database rather than $USER, which anyone can set
// to a text that would change the shape of the path. Read once per process for the
// effective account it was read for (a run converts hundreds of paths through the
// special folders, and each read scans the database), and again when that account
// changes; the lock also keeps getpwuid()'s shared answer to one thread at a time.
QString userFolderName()
{
    static QMutex lock;
    static std::optional<uid_t> readFor;
    static QString kept;
    const QMutexLocker locked(&lock);
    const uid_t account = geteuid();
    if (readFor != account) {
        const passwd* entry = getpwuid(account);
        const QString name = entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
        kept = isUsableFolderName(name) ? name : QStringLiteral("user");
        readFor = account;
    }
    return kept;
}

const FolderEntry* entryFor(SpecialFolder f)
{
    for (const FolderEntry& e : kFolders) {
        if (e.folder == f)
            return &e;
    }
    return nullptr;
}

} // namespace

QString specialFolderWindows(SpecialFolder f)
{
    const FolderEntry* e = entryFor(f);
    if (!e)
        return {};
    QString path = QString::fromLatin1(e->windowsPath);
    path.replace(QStringLiteral("%USER%"), userFolderName());
    return path;
}

QString specialFolder(SpecialFolder f)
{
    const QString native = toNative(specialFolderWindows(f));
    // Made from the machine root's handle: whoever owns the root may have put a link at
    // any folder on the way.
    if (!native.isEmpty())
        OpenFolderAt(native, files::MissingFolders::Make, nullptr);
    return native;
}

std::optional<SpecialFolder> specialFolderFromShellId(int shellFolderId)
{
    if (shellFolderId < 0)
        return std::nullopt;
    for (const FolderEntry& e : kFolders) {
        if (e.shellId == shellFolderId)
            return e.folder;
    }
    return std::nullopt;
}

} // namespace tarn::paths
