#include "platform/paths/machine_root_access.h"

#include "platform/paths/paths.h"
#include "platform/paths/run_folders.h"
#include "platform/paths/trusted_folder.h"

#include <QFile>
#include <QStringTokenizer>

#include <cerrno>
#include <mutex>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>

// A copy of the handle of the machine root at `rootPath` that this code holds, or -1 when
// it holds another root or cannot open this one. A library of the suite loaded into one
// of its programs (the hyperlink control registering itself in the setup program) links
// its own copy of this code: it asks the program's copy for the root, so that no process
// opens the root twice.
extern "C" __attribute__((visibility("default"))) int tarn_held_machine_root_copy(const char* rootPath);

namespace tarn::paths {

namespace {

// The machine root this process opened, held for its whole run: whoever owns the
// folder above the root may exchange the root for another folder or a link at any
// moment, so its name is looked up once and never again.
struct HeldRoot {
    QString path;
    files::FileHandle folder;
    QString why; // why it could not be opened
};

std::mutex& heldRootMutex()
{
    static std::mutex mutex;
    return mutex;
}

HeldRoot& heldRoot()
{
    static HeldRoot held;
    return held;
}

// Opens the root at `path` by the trusted walk from "/": neither the root nor any folder
// above it may be one that an account other than root and the running one could change,
// since that account could exchange what this run works on (a link above the root to an
// installation of the administrator's elsewhere) at any moment.
files::FileHandle openRoot(const QString& path, QString* why)
{
    QString reason;
    files::FileHandle root = OpenTrustedFolder(path, files::MissingFolders::Refuse, &reason);
    if (!root)
        *why = QStringLiteral("the machine root %1 cannot be opened: %2").arg(path, reason);
    return root;
}

// The root's handle and the path below it, or why there is none.
std::optional<std::pair<files::FileHandle, QString>> rootAndBelow(const QString& native, QString* why)
{
    const QString below = PathBelowMachineRoot(native);
    if (below.isEmpty()) {
        if (why)
            *why = QStringLiteral("%1 is not below the machine root %2").arg(native, machineRoot());
        return std::nullopt;
    }
    files::FileHandle root = OpenMachineRoot(why);
    if (!root)
        return std::nullopt;
    return std::make_pair(std::move(root), below);
}

// The reason of a refused walk, with the native path in place of the relative one.
QString nativeReason(const QString& native, const QString& below, const QString& why)
{
    return why.startsWith(below + QLatin1Char(':')) ? native + why.mid(below.size()) : why;
}

void nativePaths(QStringList* made)
{
    if (!made)
        return;
    const QString root = machineRoot() + QLatin1Char('/');
    for (QString& path : *made)
        path.prepend(root);
}

// The path below the root that a run's held folders answer for, or why there is none.
// A NUL is refused here as the walk refuses it.
std::optional<QString> heldBelow(const QString& native, QString* why)
{
    const QString below = PathBelowMachineRoot(native);
    if (below.isEmpty() || below.contains(QChar(0))) {
        if (why)
            *why = below.isEmpty() ? QStringLiteral("%1 is not below the machine root %2").arg(native, machineRoot())
                                   : QStringLiteral("%1: the path holds a NUL").arg(native);
        return std::nullopt;
    }
    return below;
}

// A copy of a run's held folder `asked` for the caller to keep; invalid, with `why`
// naming the native path as a walk to it names it, when the run could not open it.
files::FileHandle copyOf(int held, const QString& native, const QString& asked, QString* why)
{
    if (held < 0) {
        if (why && !asked.isEmpty() && why->startsWith(asked + QLatin1Char(':')))
            *why = native + why->mid(asked.size());
        return {};
    }
    files::FileHandle copy(::fcntl(held, F_DUPFD_CLOEXEC, 0));
    if (!copy && why)
        *why = QStringLiteral("%1: %2").arg(native, files::SystemErrorText(errno));
    return copy;
}

using HeldRootCopy = int (*)(const char*);

// The program's copy of tarn_held_machine_root_copy() when it is not this code's own:
// found only where the program exports it (a shared library of its own does; a library
// that hides its copy, as the hyperlink control does, is never found).
HeldRootCopy programsHeldRoot()
{
    static const HeldRootCopy program = [] {
        const auto found = reinterpret_cast<HeldRootCopy>(::dlsym(RTLD_DEFAULT, "tarn_held_machine_root_copy"));
        return found != &tarn_held_machine_root_copy ? found : nullptr;
    }();
    return program;
}

} // namespace

bool FolderStillStands(int folder)
{
    struct stat status {};
    return ::fstat(folder, &status) == 0 && status.st_nlink > 0;
}

QString PathBelowMachineRoot(const QString& native)
{
    const QString root = machineRoot() + QLatin1Char('/');
    if (!native.startsWith(root))
        return {};
    QString below = native.mid(root.size());
    while (below.endsWith(QLatin1Char('/')))
        below.chop(1);
    if (below.isEmpty())
        return {};
    // Asked for each file a run touches: the parts are looked at in place, not split off.
    for (const QStringView part : QStringView(below).tokenize(QLatin1Char('/')))
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
    return below;
}

files::FileHandle OpenMachineRoot(QString* why)
{
    const QString path = machineRoot();
    if (const HeldRootCopy program = programsHeldRoot()) {
        files::FileHandle copy(program(QFile::encodeName(path).constData()));
        if (!copy && why)
            *why = QStringLiteral("the machine root %1 is not the one the program holds, or cannot be opened").arg(path);
        return copy;
    }
    const std::lock_guard<std::mutex> lock(heldRootMutex());
    HeldRoot& held = heldRoot();
    if (held.path != path || (held.folder && !FolderStillStands(held.folder.get()))) {
        held.path = path;
        held.why.clear();
        held.folder = openRoot(path, &held.why);
    }
    if (!held.folder) {
        if (why)
            *why = held.why;
        errno = ELOOP;
        return {};
    }
    files::FileHandle copy(::fcntl(held.folder.get(), F_DUPFD_CLOEXEC, 0));
    if (!copy && why)
        *why = QStringLiteral("the machine root %1 cannot be opened: %2").arg(path, files::SystemErrorText(errno));
    return copy;
}

std::optional<files::PlaceBelow> ReachInMachineRoot(const QString& native, files::MissingFolders missing, QString* why,
                                                    QStringList* made)
{
    if (RunFolders* run = RunFolders::Current()) {
        const std::optional<QString> below = heldBelow(native, why);
        if (!below)
            return std::nullopt;
        const qsizetype cut = below->lastIndexOf(QLatin1Char('/'));
        const QString parent = cut < 0 ? QString() : below->left(cut);
        QStringList madeBelow;
        files::FileHandle folder = copyOf(run->folder(parent, missing, why, &madeBelow), native, parent, why);
        nativePaths(&madeBelow);
        if (made)
            made->append(madeBelow);
        if (!folder)
            return std::nullopt;
        return files::PlaceBelow{std::move(folder), QFile::encodeName(below->mid(cut + 1))};
    }
    auto start = rootAndBelow(native, why);
    if (!start)
        return std::nullopt;
    QStringList madeBelow;
    std::optional<files::PlaceBelow> place = files::ReachBelow(start->first.get(), start->second, missing, why, &madeBelow);
    if (!place && why)
        *why = nativeReason(native, start->second, *why);
    nativePaths(&madeBelow);
    if (made)
        made->append(madeBelow);
    return place;
}

files::FileHandle OpenFolderInMachineRoot(const QString& native, files::MissingFolders missing, QString* why,
                                          QStringList* made)
{
    if (RunFolders* run = RunFolders::Current()) {
        const std::optional<QString> below = heldBelow(native, why);
        if (!below)
            return {};
        QStringList madeBelow;
        files::FileHandle folder = copyOf(run->folder(*below, missing, why, &madeBelow), native, *below, why);
        nativePaths(&madeBelow);
        if (made)
            made->append(madeBelow);
        return folder;
    }
    auto start = rootAndBelow(native, why);
    if (!start)
        return {};
    QStringList madeBelow;
    files::FileHandle folder = files::OpenFolderBelow(start->first.get(), start->second, missing, why, &madeBelow);
    if (!folder && why)
        *why = nativeReason(native, start->second, *why);
    nativePaths(&madeBelow);
    if (made)
        made->append(madeBelow);
    return folder;
}

} // namespace tarn::paths

int tarn_held_machine_root_copy(const char* rootPath)
{
    if (!rootPath || QFile::decodeName(rootPath) != tarn::paths::machineRoot()) {
        errno = EXDEV;
        return -1;
    }
    return tarn::paths::OpenMachineRoot().release();
}
