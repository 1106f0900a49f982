/*
 * Extracts into the working directory through folder handles only. TargetFolder opens or makes
 * each folder one name at a time from its parent's handle, refusing links, and caches the handles.
 * EntryFile writes a file unnamed, or under a random hidden name, and links or renames it to its
 * real name only once it is complete. placeLink does the same for links. SpaceBudget books free
 * space between measurements. The unnamed-file and handle-link flags start true and switch off at
 * the first refusal, so later files skip that route. An EntryFile needs create, then write, then
 * place.
 */
#include "platform/archive/target_folder.h"

#include "platform/archive/archive_library.h"
#include "platform/files/new_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

namespace tarn::archive {

namespace {

// Folder handles kept open at once; an archive rarely spreads its files over more
// folders than this in a row, and the process keeps handles to spare.
constexpr size_t kMaxOpenFolders = 256;

// O_NOFOLLOW with O_DIRECTORY makes the open fail when the last name is a link, so a planted link
// is refused rather than followed.
constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// Used after a failed open, to tell a link standing in the way from any other failure.
bool isLinkIn(int parent, const std::string& name)
{
    struct stat status {};
    return ::fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode);
}

// Where the filesystem or the kernel has no unnamed files.
bool meansNoUnnamedFiles(int error)
{
    // O_TMPFILE refused with one of these errors sends create to named temporaries; any other
    // error is a real write failure.
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

} // namespace

TargetFolder::TargetFolder()
    : root_(::open(".", kFolderFlags))
    , random_(std::random_device {}())
{
    // Naming an unnamed file goes through its entry under /proc.
    if (::access("/proc/self/fd", X_OK) != 0)
        unnamedFiles_ = false;
}

TargetFolder::~TargetFolder()
{
    forgetFolders();
    if (root_ >= 0)
        ::close(root_);
}

void TargetFolder::forgetFolders()
{
    for (const auto& [path, handle] : folders_)
        ::close(handle);
    folders_.clear();
}

// On ENOENT it makes the folder and opens once more. EEXIST from the make means the folder
// appeared meanwhile, so the second open still runs.
int TargetFolder::openChild(int parent, const std::string& name, int& code)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int handle = ::openat(parent, name.c_str(), kFolderFlags);
        if (handle >= 0)
            return handle;
        if (errno != ENOENT || attempt > 0)
            break;
        if (tarn::files::MakeFolderAt(parent, name.c_str(), tarn::files::SharedFolderMode()) != 0 && errno != EEXIST)
            break;
    }
    code = isLinkIn(parent, name) ? VAQ_ERROR_UNSAFE_ENTRY : VAQ_ERROR_CANNOT_WRITE;
    return -1;
}

// Recurses on the part before the last slash and caches each level. For an uncached "a/b/c" it
// opens "a", then "a/b", then "a/b/c", and keeps all three.
int TargetFolder::folder(const std::string& path, int& code)
{
    if (path.empty())
        return root_;
    if (const auto known = folders_.find(path); known != folders_.end())
        return known->second;
    // A full cache is emptied at once, which also closes handles this method returned earlier.
    if (folders_.size() >= kMaxOpenFolders)
        forgetFolders();
    // The nearest known folder above it, then one name at a time.
    const size_t slash = path.rfind('/');
    const int parent = slash == std::string::npos ? root_ : folder(path.substr(0, slash), code);
    if (parent < 0)
        return -1;
    const int handle = openChild(parent, slash == std::string::npos ? path : path.substr(slash + 1), code);
    if (handle >= 0)
        folders_.emplace(path, handle);
    return handle;
}

std::string TargetFolder::temporaryName()
{
    char name[40];
    // Gives ".vaq" plus 16 hex digits plus ".tmp", 24 characters, which fits the buffer.
    std::snprintf(name, sizeof name, ".vaq%016llx.tmp", static_cast<unsigned long long>(random_()));
    return name;
}

void TargetFolder::setTimesAtEnd(const std::string& path, const timespec times[2])
{
    folderTimes_.push_back({ path, { times[0], times[1] } });
}

// Runs after all files are written, so later writes no longer change these times. It goes through
// folder(), so an evicted folder is opened again.
void TargetFolder::applyFolderTimes()
{
    for (const FolderTimes& entry : folderTimes_) {
        int code = 0;
        const int handle = folder(entry.path, code);
        // A folder's time is a courtesy; failing to set it spoils nothing.
        if (handle >= 0)
            ::futimens(handle, entry.times);
    }
    folderTimes_.clear();
}

EntryFile::EntryFile(TargetFolder& target, int folder, std::string name)
    : target_(target)
    , folder_(folder)
    , name_(std::move(name))
{
}

EntryFile::~EntryFile()
{
    if (handle_ >= 0)
        ::close(handle_);
    // Only a named temporary is removed; an unnamed file disappears when its handle closes.
    if (!placed_ && !temporary_.empty())
        ::unlinkat(folder_, temporary_.c_str(), 0);
}

int EntryFile::create(mode_t mode)
{
    // Keeps only the permission bits, dropping setuid, setgid and sticky.
    mode &= 0777;
    if (target_.unnamedFiles()) {
        handle_ = ::openat(folder_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        if (handle_ >= 0)
            return 0;
        if (!meansNoUnnamedFiles(errno))
            return VAQ_ERROR_CANNOT_WRITE;
        // The flag lives in TargetFolder, so every later file goes straight to named temporaries.
        target_.noUnnamedFiles();
    }
    // O_EXCL with O_NOFOLLOW never opens an existing file or link. A random name collides only by
    // chance, so up to 100 names are tried on EEXIST.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = target_.temporaryName();
        handle_ = ::openat(folder_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (handle_ >= 0) {
            temporary_ = name;
            return 0;
        }
        if (errno != EEXIST)
            break;
    }
    return VAQ_ERROR_CANNOT_WRITE;
}

bool EntryFile::write(const void* data, size_t size, int64_t offset)
{
    const char* bytes = static_cast<const char*>(data);
    // pwrite may write less than asked, so the loop resumes where it stopped. A return of 0 counts
    // as a failure so the loop cannot spin.
    while (size > 0) {
        const ssize_t written = ::pwrite(handle_, bytes, size, offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    // The highest offset written. For a 8192-byte entry whose writes end at 4096, place extends
    // the file to 8192.
    end_ = std::max(end_, offset);
    return true;
}

bool EntryFile::link(const std::string& name)
{
    // Names the open file directly. ENOENT or EPERM switches this off for all later files and
    // falls back to the /proc path.
    if (target_.linksFromHandle()) {
        if (::linkat(handle_, "", folder_, name.c_str(), AT_EMPTY_PATH) == 0)
            return true;
        // Refused for want of the privilege: the kernel answers "no such file".
        if (errno != ENOENT && errno != EPERM)
            return false;
        target_.noLinksFromHandle();
    }
    const std::string self = "/proc/self/fd/" + std::to_string(handle_);
    return ::linkat(AT_FDCWD, self.c_str(), folder_, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Gives the unnamed file a temporary name, to be renamed over the file it replaces.
int EntryFile::nameTemporary()
{
    // link fails with EEXIST when the random name is taken, and then another name is tried.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = target_.temporaryName();
        if (link(name)) {
            temporary_ = name;
            return 0;
        }
        if (errno != EEXIST)
            break;
    }
    return VAQ_ERROR_CANNOT_WRITE;
}

int EntryFile::place(int64_t size, const timespec times[2], bool replace)
{
    // A file that ends in a hole has its full size only once told.
    if (end_ < size && ::ftruncate(handle_, size) != 0)
        return VAQ_ERROR_CANNOT_WRITE;
    if (::futimens(handle_, times) != 0)
        return VAQ_ERROR_CANNOT_WRITE;
    // Without replace, linkat fails if the name already exists, so nothing there is overwritten.
    if (temporary_.empty() && !replace) {
        if (!link(name_))
            return VAQ_ERROR_CANNOT_WRITE;
        placed_ = true;
        return 0;
    }
    // Replacing needs a rename, which works only from a name. A file created under a temporary
    // name already has one.
    if (temporary_.empty()) {
        if (const int code = nameTemporary())
            return code;
    }
    if (::renameat(folder_, temporary_.c_str(), folder_, name_.c_str()) != 0)
        return VAQ_ERROR_CANNOT_WRITE;
    // Keeps the destructor from unlinking a name that the rename has already moved.
    placed_ = true;
    return 0;
}

int placeLink(TargetFolder& target, int folder, const std::string& name, const std::string& linkTarget,
    const timespec times[2], bool replace)
{
    if (!replace) {
        if (::symlinkat(linkTarget.c_str(), folder, name.c_str()) != 0)
            return VAQ_ERROR_CANNOT_WRITE;
        ::utimensat(folder, name.c_str(), times, AT_SYMLINK_NOFOLLOW);
        return 0;
    }
    // The link is made under a random name and renamed over the old entry. A failure to set its
    // times is ignored.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = target.temporaryName();
        if (::symlinkat(linkTarget.c_str(), folder, temporary.c_str()) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        ::utimensat(folder, temporary.c_str(), times, AT_SYMLINK_NOFOLLOW);
        if (::renameat(folder, temporary.c_str(), folder, name.c_str()) == 0)
            return 0;
        ::unlinkat(folder, temporary.c_str(), 0);
        break;
    }
    return VAQ_ERROR_CANNOT_WRITE;
}

SpaceBudget::SpaceBudget(int folder)
{
    measure(folder);
}

void SpaceBudget::measure(int folder)
{
    struct statvfs fs {};
    known_ = ::fstatvfs(folder, &fs) == 0;
    if (!known_)
        return;
    // Blocks available to unprivileged writers times the fragment size, capped to fit int64_t.
    const unsigned long long bytes = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize;
    left_ = static_cast<int64_t>(std::min<unsigned long long>(bytes, INT64_MAX));
    // The 4096 fallback keeps spend from dividing by zero.
    block_ = fs.f_frsize > 0 ? static_cast<int64_t>(fs.f_frsize) : 4096;
}

bool SpaceBudget::fits(int64_t bytes, int folder)
{
    // Measures again only when too little seems left. An unknown amount of space counts as always
    // fitting.
    if (known_ && bytes > left_)
        measure(folder);
    return !known_ || bytes <= left_;
}

void SpaceBudget::spend(int64_t bytes)
{
    // Rounds up to whole blocks: with 4096-byte blocks, 5000 bytes is 2 blocks. Comparing in
    // blocks avoids overflow. With left_ 10000, 2 blocks leave 1808, and 3 blocks leave 0.
    const int64_t blocks = bytes / block_ + (bytes % block_ ? 1 : 0);
    left_ = blocks > left_ / block_ ? 0 : left_ - blocks * block_;
}

} // namespace tarn::archive
