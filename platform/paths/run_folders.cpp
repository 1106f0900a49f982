#include "platform/paths/run_folders.h"

#include "platform/files/new_folder.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/paths.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>

namespace tarn::paths {

namespace {

thread_local RunFolders* currentRun = nullptr;

QString parentOf(const QString& below)
{
    const qsizetype cut = below.lastIndexOf(QLatin1Char('/'));
    return cut < 0 ? QString() : below.left(cut);
}

QString lastNameOf(const QString& below)
{
    return below.mid(below.lastIndexOf(QLatin1Char('/')) + 1);
}

// Whether `path` is `folder` or lies below it.
bool atOrBelow(const QString& path, const QString& folder)
{
    return path.size() >= folder.size() && path.startsWith(folder)
           && (path.size() == folder.size() || path[folder.size()] == QLatin1Char('/'));
}

// The folders a run may hold: a deep package holds a few hundred, but a run must leave
// the process descriptors for its files, its database and its libraries. The soft
// limit is raised to the hard one first, as far as that goes.
qsizetype folderLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return 256;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (::setrlimit(RLIMIT_NOFILE, &raised) == 0)
            limit = raised;
    }
    const rlim_t quarter = limit.rlim_cur == RLIM_INFINITY ? rlim_t(1) << 20 : limit.rlim_cur / 4;
    return qsizetype(std::clamp<rlim_t>(quarter, 64, 16384));
}

} // namespace

RunFolders::RunFolders() : rootPath_(machineRoot()), limit_(folderLimit()), outer_(currentRun)
{
    currentRun = this;
}

RunFolders::~RunFolders()
{
    currentRun = outer_;
}

RunFolders* RunFolders::Current()
{
    RunFolders* run = currentRun;
    return run && run->rootPath_ == machineRoot() ? run : nullptr;
}

RunFolders::Held* RunFolders::hold(const QString& below, files::MissingFolders missing, QString* why,
                                   QStringList* made)
{
    const auto found = held_.find(below);
    if (found != held_.end() && FolderStillStands(found->second.folder.get())) {
        found->second.used = ++clock_;
        return &found->second;
    }
    if (found != held_.end())
        held_.erase(found);
    files::FileHandle opened;
    bool madeNow = false;
    if (below.isEmpty()) {
        opened = OpenMachineRoot(why);
    } else {
        // The parent first, by the same rule: its why names the whole path already.
        Held* parent = hold(parentOf(below), missing, why, made);
        if (!parent)
            return nullptr;
        const QString name = lastNameOf(below);
        // A name its folder's list lacks is looked at before it is opened: a run asks
        // after many folders that a new machine root does not hold yet, and makes them.
        const QByteArray encoded = QFile::encodeName(name);
        struct stat seen {};
        const bool absent = parent->names && parent->names->matching(name) != name
                            && ::fstatat(parent->folder.get(), encoded.constData(), &seen, AT_SYMLINK_NOFOLLOW) != 0
                            && errno == ENOENT;
        if (absent && missing == files::MissingFolders::Refuse) {
            if (why)
                *why = QStringLiteral("%1: %2: %3").arg(below, name, files::SystemErrorText(ENOENT));
            return nullptr;
        }
        QString reason;
        QStringList madeHere;
        if (absent) {
            opened = files::MakeHeldFolderAt(parent->folder.get(), encoded.constData(), files::SharedFolderMode());
            if (opened)
                madeHere.append(name);
            else if (errno != EEXIST)
                reason = QStringLiteral("%1: %1: %2").arg(name, files::SystemErrorText(errno));
        }
        if (!opened && reason.isEmpty())
            opened = files::OpenFolderBelow(parent->folder.get(), name, missing, &reason, &madeHere);
        if (!opened) {
            // "name: name: reason" for the one step: the whole path, then the part and why.
            if (why)
                *why = QStringLiteral("%1: %2").arg(below, reason.mid(name.size() + 2));
            return nullptr;
        }
        if (!madeHere.isEmpty()) {
            madeNow = true;
            forgetConverted(); // it may stand beside a name that differs only in case
            if (made)
                made->append(below);
            if (parent->names)
                parent->names->add(name);
        }
    }
    if (!opened)
        return nullptr;
    makeRoom();
    Held& entry = held_[below];
    entry.folder = std::move(opened);
    entry.names.reset();
    if (madeNow)
        entry.names.emplace(); // made just now: it holds nothing yet
    entry.used = ++clock_;
    return &entry;
}

// Past the limit the less recently used half is let go: a folder let go is opened
// again from its parent's handle when next asked for, by the same rule.
void RunFolders::makeRoom()
{
    if (qsizetype(held_.size()) < limit_)
        return;
    std::vector<quint64> uses;
    uses.reserve(held_.size());
    for (const auto& [below, h] : held_)
        uses.push_back(h.used);
    auto middle = uses.begin() + uses.size() / 2;
    std::nth_element(uses.begin(), middle, uses.end());
    const quint64 cut = *middle;
    for (auto it = held_.begin(); it != held_.end();)
        it = it->second.used < cut && !it->first.isEmpty() ? held_.erase(it) : std::next(it);
}

int RunFolders::heldFolder(const QString& below)
{
    const auto found = held_.find(below);
    if (found != held_.end()) {
        found->second.used = ++clock_;
        return found->second.folder.get();
    }
    return folder(below, files::MissingFolders::Refuse, nullptr);
}

const FolderNames* RunFolders::heldNames(const QString& below)
{
    const auto found = held_.find(below);
    if (found != held_.end() && found->second.names) {
        found->second.used = ++clock_;
        return &*found->second.names;
    }
    return names(below);
}

const FolderNames* RunFolders::listedNames(const QString& below) const
{
    const auto found = held_.find(below);
    return found != held_.end() && found->second.names ? &*found->second.names : nullptr;
}

bool RunFolders::stands(const QString& below)
{
    const auto found = held_.find(below);
    return found == held_.end() || FolderStillStands(found->second.folder.get());
}

int RunFolders::holdMade(const QString& below, files::FileHandle made)
{
    added(below);
    makeRoom();
    Held& entry = held_[below];
    entry.folder = std::move(made);
    entry.names.emplace();
    entry.used = ++clock_;
    return entry.folder.get();
}

int RunFolders::folder(const QString& below, files::MissingFolders missing, QString* why, QStringList* made)
{
    const Held* h = hold(below, missing, why, made);
    return h ? h->folder.get() : -1;
}

const FolderNames* RunFolders::names(const QString& below)
{
    Held* h = hold(below, files::MissingFolders::Refuse, nullptr, nullptr);
    if (!h)
        return nullptr;
    if (!h->names)
        h->names = FolderNames::Read(h->folder.get());
    return &*h->names;
}

void RunFolders::added(const QString& below)
{
    if (below.isEmpty())
        return;
    const auto parent = held_.find(parentOf(below));
    if (parent == held_.end() || !parent->second.names) {
        forgetConverted(); // a name whose folder's list the run does not hold
        return;
    }
    const QString name = lastNameOf(below);
    if (!parent->second.names->matching(name).isEmpty())
        forgetConverted();
    parent->second.names->add(name);
}

void RunFolders::removed(const QString& below)
{
    forgetConverted();
    if (below.isEmpty())
        return;
    const auto parent = held_.find(parentOf(below));
    if (parent != held_.end() && parent->second.names)
        parent->second.names->remove(lastNameOf(below));
    // A folder is removed empty: nothing below it is held any more.
    held_.erase(below);
}

void RunFolders::movedAway(const QString& below)
{
    removed(below);
    emptied(below);
}

void RunFolders::emptied(const QString& below)
{
    forgetConverted();
    for (auto it = held_.begin(); it != held_.end();) {
        if (it->first == below)
            (it++)->second.names.reset();
        else
            it = atOrBelow(it->first, below) ? held_.erase(it) : std::next(it);
    }
}

const RunFolders::ConvertedFolder* RunFolders::converted(const QString& key) const
{
    const auto found = converted_.find(key);
    return found == converted_.end() ? nullptr : &found->second;
}

void RunFolders::rememberConverted(const QString& key, ConvertedFolder folder)
{
    converted_.insert_or_assign(key, std::move(folder));
}

void RunFolders::forgetConverted()
{
    if (!converted_.empty()) // a removal asks for each file it removes
        converted_.clear();
}

bool RunHoldsMachineRoot(const QString& root)
{
    return currentRun && currentRun->rootPath() == root;
}

void TellRunMade(const QString& native)
{
    if (RunFolders* run = RunFolders::Current())
        if (const QString below = PathBelowMachineRoot(native); !below.isEmpty())
            run->added(below);
}

void TellRunRemoved(const QString& native)
{
    if (RunFolders* run = RunFolders::Current())
        if (const QString below = PathBelowMachineRoot(native); !below.isEmpty())
            run->removed(below);
}

} // namespace tarn::paths
