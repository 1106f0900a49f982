#include "platform/installer/file_replacement.h"

#include "platform/files/file_handle.h"
#include "platform/installer/msi_database.h"
#include "platform/installer/package_model.h"
#include "platform/paths/native_files.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <utility>

namespace tarn::installer {

namespace {

constexpr int ChecksumAttribute = 0x400;

// A program image's checksum, as its header holds it and as its bytes give it: the
// 16-bit words summed with their carries folded in, the checksum's own four bytes
// counted as 0, plus the file's length. A file that is no program image, or whose
// header holds no checksum (0), does not hold.
bool imageChecksumHolds(QIODevice& file)
{
    if (!file.seek(0x3C))
        return false;
    const QByteArray at = file.read(4);
    if (at.size() != 4)
        return false;
    const qint64 pe = qint64(uchar(at[0])) | qint64(uchar(at[1])) << 8 | qint64(uchar(at[2])) << 16
                      | qint64(uchar(at[3])) << 24;
    const qint64 field = pe + 24 + 64; // in the optional header, the same for 32 and 64 bits
    if (!file.seek(0))
        return false;
    quint64 sum = 0;
    quint32 stored = 0;
    qint64 offset = 0;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(64 * 1024); // even-sized: words never straddle chunks
        if (chunk.isEmpty())
            return false;
        for (qsizetype i = 0; i < chunk.size(); i += 2, offset += 2) {
            const quint32 word = uchar(chunk[i]) | (i + 1 < chunk.size() ? quint32(uchar(chunk[i + 1])) << 8 : 0u);
            if (offset == field || offset == field + 2) {
                stored |= offset == field ? word : word << 16;
                continue;
            }
            sum += word;
            sum = (sum & 0xFFFF) + (sum >> 16);
        }
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return stored != 0 && quint64(stored) == sum + quint64(file.size());
}

// For a file this product never installed, the rule of dates: one changed well after it
// was made is the user's. A file written once, or copied, carries about the time it was
// made (within the two seconds that file times may be apart on older file systems); a
// file system that keeps no time of making says nothing, and the file is replaced.
bool changedAfterMade(int fd)
{
    constexpr qint64 Slack = 2;
    struct statx times {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_BTIME | STATX_MTIME, &times) != 0 || !(times.stx_mask & STATX_BTIME))
        return false;
    return qint64(times.stx_mtime.tv_sec) > qint64(times.stx_btime.tv_sec) + Slack;
}

// The package's hash of a file: its MD5, in four 32-bit parts of the digest's bytes in
// order, each read least significant byte first.
std::array<qint32, 4> hashParts(const QByteArray& md5)
{
    std::array<qint32, 4> parts{};
    for (int p = 0; p < 4; ++p)
        parts[p] = qint32(quint32(uchar(md5[p * 4])) | quint32(uchar(md5[p * 4 + 1])) << 8
                          | quint32(uchar(md5[p * 4 + 2])) << 16 | quint32(uchar(md5[p * 4 + 3])) << 24);
    return parts;
}

} // namespace

FileReplacement::FileReplacement(Database& db, const PackageModel& package, Run run)
    : run_(std::move(run)), package_(package), db_(&db),
      before_(InstalledFileRecord::fromLines(std::exchange(run_.recordBefore, {})))
{
    // The record's lines are read once: the record read from them stands for them now.
}

// The package's hashes of its files are read when a file is first found in place: a
// fresh installation, which finds none, never reads them. Its File rows are the
// package's own, read once with the rest of it.
const QHash<QString, std::array<qint32, 4>>& FileReplacement::hashes()
{
    if (!db_)
        return hashes_;
    Database& db = *std::exchange(db_, nullptr);
    if (!db.tableExists(QStringLiteral("MsiFileHash")))
        return hashes_;
    for (const Record& r : db.select(QStringLiteral(
             "SELECT `File_`, `HashPart1`, `HashPart2`, `HashPart3`, `HashPart4` FROM `MsiFileHash`")))
        hashes_.insert(r.text(1), std::array<qint32, 4>{r.integer(2).value_or(0), r.integer(3).value_or(0),
                                                        r.integer(4).value_or(0), r.integer(5).value_or(0)});
    return hashes_;
}

std::optional<files::FileVersion> FileReplacement::versionOnDisk(const QString& fileKey, const QString& target)
{
    if (const auto seen = seen_.constFind(fileKey); seen != seen_.cend())
        return *seen;
    std::optional<files::FileVersion> version;
    if (const files::FileHandle opened = paths::OpenRegularFileAt(target, nullptr)) {
        QFile file;
        if (file.open(opened.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            if (const files::FileVersion found = files::ReadFileVersion(file); found.found)
                version = found;
    }
    seen_.insert(fileKey, version);
    return version;
}

bool FileReplacement::replaces(const QString& fileKey, const QString& target, const QString& windowsPath)
{
    if (run_.mode.all)
        return true;
    const files::FileHandle opened = paths::OpenRegularFileAt(target, nullptr);
    struct stat status {};
    QFile file;
    if (!opened || ::fstat(opened.get(), &status) != 0
        || !file.open(opened.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return true;
    const QHash<QString, std::array<qint32, 4>>& hashes = this->hashes();
    const FileRow* row = package_.file(fileKey);
    const QString version = row ? row->version : QString();
    PackageFileFacts package{ParseFileVersion(version), row ? ParseLanguages(row->language) : QList<quint16>(),
                             row && (row->attributes & ChecksumAttribute)};
    const auto hashAt = hashes.constFind(fileKey);
    const std::optional<std::array<qint32, 4>> hash =
        hashAt != hashes.cend() ? std::optional(*hashAt) : std::nullopt;
    ExistingFileFacts existing;
    // A companion file goes as its parent goes: the parent's versions, package and disk.
    const FileRow* parent = package_.file(version);
    const QString parentPlace = parent && run_.placeOf ? run_.placeOf(version) : QString();
    if (!package.version && !parentPlace.isEmpty()) {
        package.version = ParseFileVersion(parent->version);
        package.languages = ParseLanguages(parent->language);
        package.companion = true;
        existing.version = versionOnDisk(version, parentPlace);
        if (!existing.version)
            return true; // the parent is missing or unversioned: the versioned file comes
    } else {
        const files::FileVersion found = files::ReadFileVersion(file);
        existing.version = found.found ? std::optional(found) : std::nullopt;
        seen_.insert(fileKey, existing.version);
    }
    if (run_.mode.checksum && package.checksummed)
        existing.checksumHolds = imageChecksumHolds(file);
    if (!existing.version && !package.version) {
        // Installed by this product's own package, or by the patch this run applies, and
        // unchanged since: the package's to put back. Anything else is the user's.
        const std::optional<InstalledFileState> state = before_.find(windowsPath);
        existing.userData = state ? !state->sameAs(status) || (!run_.patch && run_.patches.contains(state->packageCode))
                                  : changedAfterMade(opened.get());
        // A file known to be changed is not read for its hash: it stays whatever it holds.
        if (hash && !(state && existing.userData)) {
            QCryptographicHash md5(QCryptographicHash::Md5);
            existing.matchesPackageHash = file.seek(0) && md5.addData(&file) && hashParts(md5.result()) == *hash;
        }
        // The package's own bytes, however they came there: recorded as placed.
        if (existing.matchesPackageHash)
            after_.set(before_.heldPath(windowsPath), InstalledFileState::of(status, run_.packageCode));
    }
    return ReplacesExistingFile(run_.mode, package, existing, run_.productLanguage);
}

void FileReplacement::placed(const QString& fileKey, const QString& windowsPath, const QString& folder,
                             const QString& name)
{
    // The path of a file placed again is the old record's, shared: a repair holds it once.
    placed_.insert(before_.heldPath(windowsPath), Placed{folder, name});
    // One that was missing was no version before this run, for its companions.
    if (!seen_.contains(fileKey))
        seen_.insert(fileKey, std::nullopt);
}

void FileReplacement::kept(const QString& windowsPath)
{
    placed_.remove(windowsPath);
    if (after_.find(windowsPath))
        return;
    if (const std::optional<InstalledFileState> state = before_.find(windowsPath))
        after_.set(before_.heldPath(windowsPath), *state);
}

QStringList FileReplacement::recordLines()
{
    // The placement is over: what it read (the old record, the package's rows, the
    // versions found) is not held beside the new record's lines.
    before_ = {};
    hashes_ = {};
    seen_ = {};
    // A package's files come many to a folder: each folder is reached once, from its
    // first file's place, and its other files are looked at from that handle.
    using PlacedAt = QHash<QString, Placed>::const_iterator;
    std::unordered_map<QString, std::vector<PlacedAt>> byFolder;
    for (auto it = placed_.cbegin(); it != placed_.cend(); ++it)
        byFolder[it->folder].push_back(it);
    for (const auto& [folderPart, files] : byFolder) {
        files::FileHandle held;
        for (const PlacedAt& it : files) {
            QByteArray name = QFile::encodeName(it->name);
            int folder = held.get();
            std::optional<files::PlaceBelow> place; // while the folder is not held
            if (!held) {
                place = paths::PlaceOf(folderPart + QLatin1Char('/') + it->name, files::MissingFolders::Refuse, nullptr);
                if (!place)
                    continue;
                folder = place->folder.get();
                // Only a path that named the file as it stands speaks for its folder.
                if (!folderPart.isEmpty() && place->name == name)
                    held = std::move(place->folder);
                else
                    name = place->name;
            }
            struct stat status {};
            if (::fstatat(folder, name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
                after_.set(it.key(), InstalledFileState::of(status, run_.packageCode));
        }
    }
    placed_.clear();
    return after_.lines();
}

} // namespace tarn::installer
