// The extraction's target folder as handles: every folder below it is opened or
// made one name at a time from its parent's handle without following links, and
// every file is written through its folder's handle. A link planted on the way
// after the archive was checked is refused rather than followed, and no path is
// looked up twice.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarn::archive {

class TargetFolder {
public:
    // Opens the working directory, where the extraction runs.
    TargetFolder();
    ~TargetFolder();
    TargetFolder(const TargetFolder&) = delete;
    TargetFolder& operator=(const TargetFolder&) = delete;

    bool isOpen() const { return root_ >= 0; }
    int rootHandle() const { return root_; }

    // The handle of the folder at path ("" for the target folder itself), made with
    // its parents when missing; -1 with code set to VAQ_ERROR_UNSAFE_ENTRY when a
    // link stands on the way and VAQ_ERROR_CANNOT_WRITE for any other refusal. The
    // handle stays owned here.
    int folder(const std::string& path, int& code);

    // A name for a hidden temporary file in a folder, new with each call.
    std::string temporaryName();

    // Whether files may start unnamed (O_TMPFILE) and get their name once whole;
    // false from the first refusal of the filesystem on.
    bool unnamedFiles() const { return unnamedFiles_; }
    void noUnnamedFiles() { unnamedFiles_ = false; }
    // Whether an unnamed file may be named straight from its handle, which the
    // kernel allows only to some callers; else through its entry under /proc.
    bool linksFromHandle() const { return linksFromHandle_; }
    void noLinksFromHandle() { linksFromHandle_ = false; }

    // Gives a folder entry's times to its folder once everything is written:
    // writing into a folder changes its time.
    void setTimesAtEnd(const std::string& path, const timespec times[2]);
    void applyFolderTimes();

private:
    int openChild(int parent, const std::string& name, int& code);
    void forgetFolders();

    int root_ = -1;
    std::unordered_map<std::string, int> folders_;
    struct FolderTimes {
        std::string path;
        timespec times[2];
    };
    std::vector<FolderTimes> folderTimes_;
    bool unnamedFiles_ = true;
    bool linksFromHandle_ = true;
    std::mt19937_64 random_;
};

// One file of the archive on its way to disk. It is written as an unnamed file
// (or under a hidden temporary name where the filesystem has no unnamed files) in
// its folder, and gets its name only once complete, so nobody ever sees half of
// it and a failure leaves nothing behind.
class EntryFile {
public:
    EntryFile(TargetFolder& target, int folder, std::string name);
    ~EntryFile(); // discards the file unless it was placed
    EntryFile(const EntryFile&) = delete;
    EntryFile& operator=(const EntryFile&) = delete;

    // 0 or VAQ_ERROR_CANNOT_WRITE. mode is the file's permission bits (the umask
    // applies).
    int create(mode_t mode);
    // False when the disk refuses the data.
    bool write(const void* data, size_t size, int64_t offset);
    // Gives the file its times and its name. replace: a file (or link) of that
    // name is there and goes. 0 or VAQ_ERROR_CANNOT_WRITE.
    int place(int64_t size, const timespec times[2], bool replace);

private:
    int nameTemporary();
    // Gives the unnamed file the name; false with errno set.
    bool link(const std::string& name);

    TargetFolder& target_;
    const int folder_;
    const std::string name_;
    int handle_ = -1;
    std::string temporary_; // the file's name until placed; empty while unnamed
    int64_t end_ = 0;
    bool placed_ = false;
};

// Makes a link entry; replace as for EntryFile::place. 0 or VAQ_ERROR_CANNOT_WRITE.
int placeLink(TargetFolder& target, int folder, const std::string& name, const std::string& linkTarget,
    const timespec times[2], bool replace);

// The free space an extraction may still fill. Asking the filesystem for every
// entry costs as much as writing a small file, so it is measured once and spent
// as files are written, and measured again only when an entry needs more than is
// left (another program may have freed or taken space meanwhile).
class SpaceBudget {
public:
    explicit SpaceBudget(int folder);
    // Whether bytes more fit in the folder.
    bool fits(int64_t bytes, int folder);
    // Books a written file of that size, in whole blocks.
    void spend(int64_t bytes);

private:
    void measure(int folder);

    bool known_ = false;
    int64_t left_ = 0;
    int64_t block_ = 4096;
};

} // namespace tarn::archive
