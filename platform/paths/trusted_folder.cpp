#include "platform/paths/trusted_folder.h"

#include "platform/files/folder_trust.h"
#include "platform/files/new_folder.h"
#include "platform/files/root_run_check.h"

#include <QByteArray>
#include <QFile>
#include <QList>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <deque>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::paths {

namespace {

constexpr int kTrustedFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
// As many links as the system itself follows in one path.
constexpr int kMaxTrustedLinks = 40;

bool trustedOwner(uid_t owner)
{
    return owner == 0 || owner == ::geteuid();
}

// The way out that never depends on the owner of a folder above: a root only the
// administrator, or only the running account and the administrator, can change.
QString anotherRootText()
{
    return ::geteuid() == 0
        ? QStringLiteral("give it a machine root that only root can change: sudo env TARN_ROOT=/opt/tarnq750-suite ...")
        : QStringLiteral("give it a machine root that only you and root can change: env TARN_ROOT=<a folder of yours> "
                         "...");
}

// For a file a run as root is about to start, a refusal names the folder or link and
// gives the rule, in the words the check of the file itself uses (root_run_check.h).

QString foreignFolderText(const QString& folder, uid_t owner, TrustedFor purpose)
{
    if (purpose == TrustedFor::RootsStart)
        return files::RootStartRefusal(folder, files::NotRootsText(owner));
    return QStringLiteral("the folder %1 belongs to the account %2, which could put anything in its place; run the "
                          "program as %3, or %4")
        .arg(folder, files::AccountText(owner), files::AccountName(owner), anotherRootText());
}

// A group's write access is refused whoever its members are now, the owner alone
// included: an administrator may add an account to it at any time, and no run would
// notice.
QString writableFolderText(const QString& folder, int fd, const struct stat& status, TrustedFor purpose)
{
    if (purpose == TrustedFor::RootsStart)
        return files::RootStartRefusal(folder, files::WrittenBesidesRootText(fd, status));
    return QStringLiteral("the folder %1 of the account %2 may be changed by %3 (mode %4); make it writable by its "
                          "owner alone (chmod go-w %1), or %5")
        .arg(folder, files::AccountText(status.st_uid), files::WhoElseMayWrite(fd, status),
             QString::number(status.st_mode & 07777, 8), anotherRootText());
}

QString foreignLinkText(const QString& link, uid_t owner, TrustedFor purpose)
{
    if (purpose == TrustedFor::RootsStart)
        return files::RootStartRefusal(link, files::ForeignLinkText(owner));
    return QStringLiteral("the link %1 belongs to the account %2, which could make it lead anywhere, and is not "
                          "followed; run the program as %3, or %4")
        .arg(link, files::AccountText(owner), files::AccountName(owner), anotherRootText());
}

QString joined(const QString& folder, const QByteArray& name)
{
    return (folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/')) + QFile::decodeName(name);
}

// One folder reached on the way, and the path it was reached by (for the reasons).
struct Reached {
    files::FileHandle folder;
    QString path;
};

class TrustedWalk {
public:
    TrustedWalk(files::MissingFolders missing, mode_t lastFolderMode, TrustedFor purpose)
        : missing_(missing), lastFolderMode_(lastFolderMode), purpose_(purpose)
    {
    }

    files::FileHandle open(const QByteArray& absolutePath)
    {
        if (!absolutePath.startsWith('/'))
            return fail(QStringLiteral("%1 is no absolute path").arg(QFile::decodeName(absolutePath)));
        if (!enter(files::FileHandle(::open("/", kTrustedFolderFlags)), QStringLiteral("/")))
            return {};
        queueParts(absolutePath);
        while (!pending_.empty()) {
            const QByteArray name = std::move(pending_.front());
            pending_.pop_front();
            if (name.isEmpty() || name == ".")
                continue;
            if (name == "..") {
                // Back to a folder already judged on the way in.
                if (trail_.size() > 1)
                    trail_.pop_back();
                continue;
            }
            if (!step(name))
                return {};
        }
        // The folder itself is the last one reached: others may write no name in it,
        // sticky or not; but a file root starts may lie in a sticky folder, as /tmp, whose
        // names are each their owner's (the file is then judged as root's alone).
        const Reached& last = trail_.back();
        struct stat status {};
        if (::fstat(last.folder.get(), &status) != 0)
            return fail(QStringLiteral("%1: %2").arg(last.path, files::SystemErrorText(errno)));
        if (purpose_ == TrustedFor::RootsStart ? files::OthersMayReplaceNamesIn(status) : files::OthersMayWrite(status))
            return fail(writableFolderText(last.path, last.folder.get(), status, purpose_));
        return std::move(trail_.back().folder);
    }

    QString why() const { return why_; }

private:
    // Steps from the last folder reached into its entry `name`.
    bool step(const QByteArray& name)
    {
        const Reached& here = trail_.back();
        const QString path = joined(here.path, name);
        files::FileHandle next(::openat(here.folder.get(), name.constData(), kTrustedFolderFlags));
        if (!next && errno == ENOENT && missing_ == files::MissingFolders::Make) {
            const mode_t mode = onlyThisFolderLeft() ? lastFolderMode_ : files::SharedFolderMode();
            if (files::MakeFolderAt(here.folder.get(), name.constData(), mode) != 0 && errno != EEXIST)
                return failed(QStringLiteral("%1: %2").arg(path, files::SystemErrorText(errno)));
            next = files::FileHandle(::openat(here.folder.get(), name.constData(), kTrustedFolderFlags));
        }
        if (next)
            return enter(std::move(next), path);
        const int error = errno;
        struct stat entry {};
        if ((error != ELOOP && error != ENOTDIR)
            || ::fstatat(here.folder.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            return failed(QStringLiteral("%1: %2").arg(path, files::SystemErrorText(error)));
        if (!S_ISLNK(entry.st_mode))
            return failed(QStringLiteral("%1: it is not a folder").arg(path));
        if (!trustedOwner(entry.st_uid))
            return failed(foreignLinkText(path, entry.st_uid, purpose_));
        if (++links_ > kMaxTrustedLinks)
            return failed(QStringLiteral("%1: %2").arg(path, files::SystemErrorText(ELOOP)));
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlinkat(here.folder.get(), name.constData(), target.data(), target.size());
        if (length <= 0 || length >= target.size())
            return failed(QStringLiteral("%1: %2").arg(path, files::SystemErrorText(length < 0 ? errno : ENAMETOOLONG)));
        target.truncate(length);
        if (target.startsWith('/'))
            trail_.resize(1);
        queueParts(target);
        return true;
    }

    // Takes the folder reached at `path` onto the trail once it passes: its owner and
    // who else may write in it.
    bool enter(files::FileHandle folder, const QString& path)
    {
        struct stat status {};
        if (!folder || ::fstat(folder.get(), &status) != 0)
            return failed(QStringLiteral("%1: %2").arg(path, files::SystemErrorText(errno)));
        if (!trustedOwner(status.st_uid))
            return failed(foreignFolderText(path, status.st_uid, purpose_));
        // Others may add names to a sticky folder but change none of another's: its next
        // name is judged by its own owner on the next step.
        if (files::OthersMayReplaceNamesIn(status))
            return failed(writableFolderText(path, folder.get(), status, purpose_));
        trail_.push_back(Reached{std::move(folder), path});
        return true;
    }

    // Whether the folder just reached is the last one: what is left to walk names no
    // other ("a/" and "a/." end in "a", as a link's target may).
    bool onlyThisFolderLeft() const
    {
        return std::all_of(pending_.begin(), pending_.end(),
                           [](const QByteArray& part) { return part.isEmpty() || part == "."; });
    }

    // Puts the parts of `path` before what is still to walk.
    void queueParts(const QByteArray& path)
    {
        const QList<QByteArray> parts = path.split('/');
        for (auto part = parts.crbegin(); part != parts.crend(); ++part)
            pending_.push_front(*part);
    }

    bool failed(const QString& reason)
    {
        why_ = reason;
        return false;
    }

    files::FileHandle fail(const QString& reason)
    {
        why_ = reason;
        return {};
    }

    files::MissingFolders missing_;
    mode_t lastFolderMode_;
    TrustedFor purpose_;
    std::vector<Reached> trail_;
    std::deque<QByteArray> pending_;
    int links_ = 0;
    QString why_;
};

} // namespace

files::FileHandle OpenTrustedFolder(const QString& absolutePath, files::MissingFolders missing, QString* why,
                                    mode_t lastFolderMode, TrustedFor purpose)
{
    TrustedWalk walk(missing, lastFolderMode, purpose);
    files::FileHandle folder = walk.open(QFile::encodeName(absolutePath));
    if (!folder && why)
        *why = walk.why();
    return folder;
}

} // namespace tarn::paths
