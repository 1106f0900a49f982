#include "setup/installer/compound_file.h"

#include "platform/files/positional_io.h"

#include <QtEndian>

#include <algorithm>
#include <set>
#include <vector>

#include <sys/stat.h>

namespace tarn::setup {

namespace {

constexpr uint32_t kFreeSector = 0xFFFFFFFF;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kFatSector = 0xFFFFFFFD;
constexpr uint32_t kDifatSector = 0xFFFFFFFC;
constexpr int kHeaderSize = 512;
constexpr int kHeaderDifatEntries = 109;
constexpr int kEntrySize = 128;
constexpr int kMiniSectorSize = 64;
constexpr uint64_t kMiniCutoff = 4096;
constexpr int kTypeStream = 2;
constexpr int kTypeRoot = 5;
// Names of table streams start with this character; the summary streams with 5.
constexpr char16_t kTablePrefix = 0x4840;
constexpr char16_t kSummaryPrefix = 0x0005;

uint32_t u32(const QByteArray& bytes, qsizetype at)
{
    return qFromLittleEndian<uint32_t>(bytes.constData() + at);
}

void putU32(QByteArray& bytes, qsizetype at, uint32_t value)
{
    qToLittleEndian<uint32_t>(value, bytes.data() + at);
}

// Sectors that follow each other and form one chain.
struct SectorRun {
    uint32_t first;
    uint32_t count;
};

// Appends sectors to a region that starts at sector `first`; gives each chain's first
// sector and records where its sectors lie.
class RegionWriter {
public:
    RegionWriter(uint32_t first, uint32_t sectorSize) : first_(first), sectorSize_(sectorSize) {}

    uint32_t append(const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return kEndOfChain;
        const uint32_t start = nextSector();
        const uint32_t count = static_cast<uint32_t>((bytes.size() + sectorSize_ - 1) / sectorSize_);
        region.append(bytes);
        region.append(QByteArray(qsizetype(count) * sectorSize_ - bytes.size(), '\0'));
        runs.append({start, count});
        return start;
    }

    uint32_t nextSector() const { return first_ + static_cast<uint32_t>(region.size() / sectorSize_); }

    QByteArray region;
    QVector<SectorRun> runs;

private:
    uint32_t first_;
    uint32_t sectorSize_;
};

// How many sectors the index of a table of `fatCount` sectors takes beyond the header's
// entries.
uint32_t indexSectorsFor(uint32_t fatCount, uint32_t perSector)
{
    return fatCount > uint32_t(kHeaderDifatEntries) ? (fatCount - kHeaderDifatEntries + perSector - 2) / (perSector - 1)
                                                   : 0;
}

} // namespace

namespace {

// A chain's sectors in order; nullopt when it leaves its table or runs in a loop (no
// chain is longer than the sectors there are).
template <typename Next>
std::optional<QVector<uint32_t>> walkChain(uint32_t start, uint64_t longest, const Next& next)
{
    QVector<uint32_t> sectors;
    for (uint32_t s = start; s != kEndOfChain;) {
        const std::optional<uint32_t> following = next(s);
        if (!following || uint64_t(sectors.size()) >= longest)
            return std::nullopt;
        sectors.append(s);
        s = *following;
    }
    return sectors;
}

} // namespace

std::optional<QVector<uint32_t>> CompoundFile::chain(uint32_t start) const
{
    return walkChain(start, sectorsInFile_, [this](uint32_t s) { return fat_.next(s); });
}

std::optional<QVector<uint32_t>> CompoundFile::miniChain(uint32_t start) const
{
    return walkChain(start, uint64_t(miniFat_.size()), [this](uint32_t s) -> std::optional<uint32_t> {
        if (s >= uint32_t(miniFat_.size()))
            return std::nullopt;
        return miniFat_[s];
    });
}

std::optional<QByteArray> CompoundFile::readChain(uint32_t start, uint64_t size) const
{
    const auto sectors = chain(start);
    const uint64_t sectorSize = uint64_t(1) << sectorShift_;
    if (!sectors || uint64_t(sectors->size()) * sectorSize < size)
        return std::nullopt;
    QByteArray bytes(qsizetype(size), Qt::Uninitialized);
    // Sectors that follow each other on disk are read in one piece.
    uint64_t done = 0;
    for (qsizetype i = 0; i < sectors->size() && done < size;) {
        qsizetype run = 1;
        while (i + run < sectors->size() && (*sectors)[i + run] == (*sectors)[i] + run)
            ++run;
        const uint64_t length = std::min<uint64_t>(uint64_t(run) * sectorSize, size - done);
        if (!tarn::files::ReadFullyAt(fd_, sectorOffset((*sectors)[i]), bytes.data() + done, length))
            return std::nullopt;
        done += length;
        i += run;
    }
    return bytes;
}

std::optional<QByteArray> CompoundFile::readMiniStream() const
{
    const Entry& root = entries_.front();
    return root.size == 0 ? QByteArray() : readChain(root.start, root.size);
}

std::optional<CompoundFile> CompoundFile::Read(int fd, QString* error)
{
    CompoundFile file;
    file.fd_ = fd;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *error = QStringLiteral("not a regular file");
        return std::nullopt;
    }
    file.fileSize_ = static_cast<uint64_t>(st.st_size);
    file.header_.resize(kHeaderSize);
    if (file.fileSize_ < kHeaderSize || !tarn::files::ReadFullyAt(fd, 0, file.header_.data(), kHeaderSize)
        || file.header_.left(8) != QByteArray::fromHex("D0CF11E0A1B11AE1")) {
        *error = QStringLiteral("no compound file signature");
        return std::nullopt;
    }
    const QByteArray& h = file.header_;
    file.sectorShift_ = qFromLittleEndian<uint16_t>(h.constData() + 0x1E);
    if ((file.sectorShift_ != 9 && file.sectorShift_ != 12) || qFromLittleEndian<uint16_t>(h.constData() + 0x20) != 6
        || u32(h, 0x38) != kMiniCutoff) {
        *error = QStringLiteral("unusual sector sizes");
        return std::nullopt;
    }
    const uint32_t sectorSize = 1u << file.sectorShift_;
    const uint32_t perSector = sectorSize / 4;
    const uint32_t fatCount = u32(h, 0x2C);
    file.sectorsInFile_ = (file.fileSize_ + sectorSize - 1) / sectorSize;
    if (fatCount == 0 || uint64_t(fatCount) > file.sectorsInFile_) {
        *error = QStringLiteral("bad allocation table size");
        return std::nullopt;
    }
    QVector<uint32_t> fatSectors;
    for (int i = 0; i < kHeaderDifatEntries && fatSectors.size() < qsizetype(fatCount); ++i)
        fatSectors.append(u32(h, 0x4C + 4 * i));
    // The index's sectors usually follow each other: they are read in runs, as many at
    // once as the index still needs.
    const uint32_t perIndexSector = perSector - 1;
    const uint32_t runLimit = std::max<uint32_t>(1, (64 * 1024) >> file.sectorShift_);
    QByteArray run;
    uint32_t runFirst = 0;
    uint32_t difat = u32(h, 0x44);
    while (fatSectors.size() < qsizetype(fatCount)) {
        if (difat >= file.sectorsInFile_ || file.difatSectors_.size() > qsizetype(file.sectorsInFile_)) {
            *error = QStringLiteral("broken allocation table index");
            return std::nullopt;
        }
        if (difat < runFirst || qsizetype(difat - runFirst) >= run.size() / sectorSize) {
            // No further than the whole sectors the file holds: the run may not reach
            // past its end where the index's next sector lies elsewhere.
            const uint64_t wanted = (fatCount - fatSectors.size() + perIndexSector - 1) / perIndexSector;
            const uint64_t inFile =
                file.fileSize_ > file.sectorOffset(difat) ? (file.fileSize_ - file.sectorOffset(difat)) / sectorSize : 0;
            const uint64_t count = std::max<uint64_t>(1, std::min<uint64_t>({wanted, runLimit, inFile}));
            run.resize(qsizetype(count * sectorSize));
            runFirst = difat;
            if (!tarn::files::ReadFullyAt(fd, file.sectorOffset(difat), run.data(), uint64_t(run.size()))) {
                *error = QStringLiteral("broken allocation table index");
                return std::nullopt;
            }
        }
        const qsizetype at = qsizetype(difat - runFirst) * sectorSize;
        file.difatSectors_.append(difat);
        for (uint32_t i = 0; i < perIndexSector && fatSectors.size() < qsizetype(fatCount); ++i)
            fatSectors.append(u32(run, at + 4 * i));
        difat = u32(run, at + sectorSize - 4);
    }
    for (const uint32_t s : fatSectors)
        if (s >= file.sectorsInFile_) {
            *error = QStringLiteral("allocation table out of the file");
            return std::nullopt;
        }
    // The table itself is read as chains reach its parts.
    file.fat_ = SectorTable(fd, file.sectorShift_, std::move(fatSectors));

    const auto directory = file.chain(u32(h, 0x30));
    if (!directory || directory->isEmpty()) {
        *error = QStringLiteral("broken directory chain");
        return std::nullopt;
    }
    file.directorySectors_ = *directory;
    const auto directoryBytes = file.readChain(u32(h, 0x30), uint64_t(directory->size()) * sectorSize);
    if (!directoryBytes) {
        *error = QStringLiteral("unreadable directory");
        return std::nullopt;
    }
    for (qsizetype at = 0; at + kEntrySize <= directoryBytes->size(); at += kEntrySize) {
        Entry e;
        e.raw = directoryBytes->mid(at, kEntrySize);
        e.type = static_cast<uint8_t>(e.raw[0x42]);
        // The name's length counts its terminating null; 31 units at most.
        const int units = std::clamp(qFromLittleEndian<uint16_t>(e.raw.constData() + 0x40) / 2 - 1, 0, 31);
        for (int k = 0; k < units; ++k)
            e.name.append(QChar(qFromLittleEndian<uint16_t>(e.raw.constData() + 2 * k)));
        e.start = u32(e.raw, 0x74);
        e.size = qFromLittleEndian<uint64_t>(e.raw.constData() + 0x78);
        if (file.sectorShift_ == 9)
            e.size &= 0xFFFFFFFFu; // the high half is not used with small sectors
        if ((at == 0) != (e.type == kTypeRoot) || (e.type != 0 && e.type != kTypeStream && e.type != kTypeRoot)) {
            *error = QStringLiteral("storages other than the root");
            return std::nullopt;
        }
        file.entries_.append(e);
    }
    if (file.entries_.isEmpty()) {
        *error = QStringLiteral("no root entry");
        return std::nullopt;
    }

    const uint32_t miniFatCount = u32(h, 0x40);
    if (miniFatCount > 0) {
        const auto miniFatChain = file.chain(u32(h, 0x3C));
        const auto miniBytes =
            miniFatChain ? file.readChain(u32(h, 0x3C), uint64_t(miniFatChain->size()) * sectorSize) : std::nullopt;
        if (!miniBytes) {
            *error = QStringLiteral("broken mini allocation table");
            return std::nullopt;
        }
        file.miniFatSectors_ = *miniFatChain;
        file.miniFat_.resize(miniBytes->size() / 4);
        for (qsizetype i = 0; i < file.miniFat_.size(); ++i)
            file.miniFat_[i] = u32(*miniBytes, 4 * i);
    }
    return file;
}

bool CompoundFile::IsPayload(const QString& name) const
{
    if (name.startsWith(QChar(kTablePrefix)) || name.startsWith(QChar(kSummaryPrefix)))
        return false;
    for (qsizetype i = 1; i < entries_.size(); ++i)
        if (entries_[i].type == kTypeStream && entries_[i].name == name)
            return entries_[i].size >= kMiniCutoff;
    return false;
}

QStringList CompoundFile::Names() const
{
    QStringList names;
    for (qsizetype i = 1; i < entries_.size(); ++i)
        if (entries_[i].type == kTypeStream)
            names.append(entries_[i].name);
    return names;
}

std::optional<QMap<QString, QByteArray>> CompoundFile::Streams(bool leavePayloadOut) const
{
    const auto miniStream = readMiniStream();
    if (!miniStream)
        return std::nullopt;
    QMap<QString, QByteArray> streams;
    for (qsizetype i = 1; i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (e.type != kTypeStream)
            continue;
        if (streams.contains(e.name))
            return std::nullopt; // two streams of one name: not a file to change
        if (leavePayloadOut && IsPayload(e.name)) {
            streams.insert(e.name, QByteArray());
        } else if (e.size >= kMiniCutoff) {
            const auto bytes = readChain(e.start, e.size);
            if (!bytes)
                return std::nullopt;
            streams.insert(e.name, *bytes);
        } else {
            QByteArray bytes;
            if (e.size > 0) {
                const auto sectors = miniChain(e.start);
                if (!sectors || uint64_t(sectors->size()) * kMiniSectorSize < e.size)
                    return std::nullopt;
                for (const uint32_t s : *sectors) {
                    if (qsizetype(s + 1) * kMiniSectorSize > miniStream->size())
                        return std::nullopt;
                    bytes.append(miniStream->constData() + qsizetype(s) * kMiniSectorSize, kMiniSectorSize);
                }
                bytes.truncate(qsizetype(e.size));
            }
            streams.insert(e.name, bytes);
        }
    }
    return streams;
}

bool CompoundFile::writeLayout(int outFd, uint32_t firstNewSector, const QVector<uint32_t>& released,
                               const QMap<QString, QByteArray>& newBytes, QString* error) const
{
    const uint32_t sectorSize = 1u << sectorShift_;
    const uint32_t perSector = sectorSize / 4;
    QByteArray oldMini;
    if (firstNewSector > 0) {
        const auto mini = readMiniStream();
        if (!mini) {
            *error = QStringLiteral("unreadable mini stream");
            return false;
        }
        oldMini = *mini;
    }
    RegionWriter writer(firstNewSector, sectorSize);
    QVector<Entry> entries = entries_;
    QByteArray miniStream;
    QVector<uint32_t> miniFat;
    for (qsizetype i = 1; i < entries.size(); ++i) {
        Entry& e = entries[i];
        if (e.type != kTypeStream)
            continue;
        const auto changed = newBytes.constFind(e.name);
        if (changed == newBytes.constEnd() && e.size >= kMiniCutoff)
            continue; // a large stream kept where it is
        QByteArray bytes;
        if (changed != newBytes.constEnd()) {
            bytes = *changed;
        } else {
            const auto sectors = miniChain(e.start);
            if (!sectors) {
                *error = QStringLiteral("broken mini chain");
                return false;
            }
            for (const uint32_t s : *sectors)
                bytes.append(oldMini.mid(qsizetype(s) * kMiniSectorSize, kMiniSectorSize));
            bytes.truncate(qsizetype(e.size));
        }
        e.size = uint64_t(bytes.size());
        if (e.size >= kMiniCutoff) {
            e.start = writer.append(bytes);
        } else if (e.size == 0) {
            e.start = kEndOfChain;
        } else {
            e.start = static_cast<uint32_t>(miniStream.size() / kMiniSectorSize);
            const uint32_t count = static_cast<uint32_t>((bytes.size() + kMiniSectorSize - 1) / kMiniSectorSize);
            for (uint32_t k = 0; k < count; ++k)
                miniFat.append(k + 1 < count ? e.start + k + 1 : kEndOfChain);
            miniStream.append(bytes);
            miniStream.append(QByteArray(qsizetype(count) * kMiniSectorSize - bytes.size(), '\0'));
        }
    }
    Entry& root = entries.front();
    root.size = uint64_t(miniStream.size());
    root.start = writer.append(miniStream);
    QByteArray miniFatBytes(miniFat.size() * 4, Qt::Uninitialized);
    for (qsizetype i = 0; i < miniFat.size(); ++i)
        putU32(miniFatBytes, 4 * i, miniFat[i]);
    if (!miniFatBytes.isEmpty() && miniFatBytes.size() % sectorSize != 0)
        miniFatBytes.append(QByteArray(sectorSize - miniFatBytes.size() % sectorSize, '\xFF'));
    const uint32_t miniFatStart = writer.append(miniFatBytes);
    const uint32_t miniFatCount = static_cast<uint32_t>(miniFatBytes.size() / sectorSize);
    QByteArray directory;
    for (Entry& e : entries) {
        putU32(e.raw, 0x74, e.start);
        qToLittleEndian<uint64_t>(e.size, e.raw.data() + 0x78);
        directory.append(e.raw);
    }
    const uint32_t directoryStart = writer.append(directory);
    const uint32_t directoryCount = static_cast<uint32_t>((directory.size() + sectorSize - 1) / sectorSize);

    // The new table describes every sector including its own and its index's. A table
    // sector the old layout uses is never written: each sector of the table whose
    // entries change gets a new place after the new streams, and the other sectors of
    // the table stay where they are. Entries change for what the change frees, for
    // what it appends, and for the old places of the moved table sectors themselves.
    // The index is written anew after them (it is a chain from the header, and its
    // last sector names the table's new last sectors).
    const bool onOldLayout = firstNewSector > 0;
    const QVector<uint32_t>& oldFatSectors = fat_.blockSectors();
    const uint32_t oldFatCount = onOldLayout ? uint32_t(oldFatSectors.size()) : 0;
    const uint32_t dataEnd = writer.nextSector();
    std::set<uint32_t> freedBlocks;
    for (const uint32_t s : released)
        if (s < firstNewSector)
            freedBlocks.insert(s / perSector);
    std::set<uint32_t> moved;
    uint32_t fatCount = 0;
    uint32_t movedCount = 0;
    uint32_t difatCount = 0;
    for (;;) {
        const uint32_t end = dataEnd + movedCount + difatCount;
        fatCount = std::max(oldFatCount, (end + perSector - 1) / perSector);
        moved = freedBlocks;
        // Entries from the old end of the file on: the new sectors, and nothing beyond.
        for (uint32_t b = std::min(firstNewSector / perSector, oldFatCount); b < fatCount; ++b)
            moved.insert(b);
        for (std::vector<uint32_t> open(moved.begin(), moved.end()); !open.empty();) {
            const uint32_t b = open.back();
            open.pop_back();
            if (b < oldFatCount && oldFatSectors[b] < firstNewSector && moved.insert(oldFatSectors[b] / perSector).second)
                open.push_back(oldFatSectors[b] / perSector);
        }
        const uint32_t needIndex = indexSectorsFor(fatCount, perSector);
        if (moved.size() == movedCount && needIndex == difatCount)
            break;
        movedCount = uint32_t(moved.size());
        difatCount = needIndex;
    }

    const std::vector<uint32_t> movedBlocks(moved.begin(), moved.end());
    std::vector<uint32_t> table(size_t(movedCount) * perSector, kFreeSector);
    for (uint32_t i = 0; i < movedCount; ++i) {
        const uint32_t b = movedBlocks[i];
        if (b >= oldFatCount)
            continue;
        const uint32_t* old = fat_.block(b);
        if (!old) {
            *error = QStringLiteral("unreadable allocation table");
            return false;
        }
        // Entries of sectors past the old end stay free until something new takes them.
        const uint32_t kept =
            uint32_t(std::clamp<int64_t>(int64_t(firstNewSector) - int64_t(b) * perSector, 0, int64_t(perSector)));
        std::copy(old, old + kept, table.begin() + ptrdiff_t(i) * perSector);
    }
    // Every entry set below lies in a moved sector of the table by the choice above; one
    // that did not would make a broken file, so it stops the change.
    uint32_t outside = 0;
    bool allInside = true;
    auto entry = [&](uint32_t sector) -> uint32_t& {
        const auto at = std::lower_bound(movedBlocks.begin(), movedBlocks.end(), sector / perSector);
        if (at == movedBlocks.end() || *at != sector / perSector) {
            allInside = false;
            return outside;
        }
        return table[size_t(at - movedBlocks.begin()) * perSector + sector % perSector];
    };
    for (const uint32_t s : released)
        if (s < firstNewSector)
            entry(s) = kFreeSector;
    for (const uint32_t b : movedBlocks)
        if (b < oldFatCount && oldFatSectors[b] < firstNewSector)
            entry(oldFatSectors[b]) = kFreeSector;
    for (const SectorRun& run : writer.runs)
        for (uint32_t k = 0; k < run.count; ++k)
            entry(run.first + k) = k + 1 < run.count ? run.first + k + 1 : kEndOfChain;
    QVector<uint32_t> fatSectors = oldFatSectors.mid(0, oldFatCount);
    fatSectors.resize(fatCount);
    for (uint32_t i = 0; i < movedCount; ++i) {
        fatSectors[movedBlocks[i]] = dataEnd + i;
        entry(dataEnd + i) = kFatSector;
    }
    const uint32_t difatStart = dataEnd + movedCount;
    for (uint32_t i = 0; i < difatCount; ++i)
        entry(difatStart + i) = kDifatSector;
    if (!allInside) {
        *error = QStringLiteral("allocation table change out of its sectors");
        return false;
    }

    // The moved table sectors and the index follow the new streams in one piece.
    QByteArray& out = writer.region;
    const qsizetype tablesAt = out.size();
    out.resize(tablesAt + qsizetype(movedCount + difatCount) * sectorSize);
    qToLittleEndian<uint32_t>(table.data(), qsizetype(table.size()), out.data() + tablesAt);
    char* index = out.data() + tablesAt + qsizetype(movedCount) * sectorSize;
    std::fill(index, index + qsizetype(difatCount) * sectorSize, '\xFF');
    for (uint32_t d = 0; d < difatCount; ++d) {
        char* at = index + qsizetype(d) * sectorSize;
        for (uint32_t k = 0; k + 1 < perSector; ++k) {
            const qsizetype i = kHeaderDifatEntries + qsizetype(d) * (perSector - 1) + k;
            if (i < fatSectors.size())
                qToLittleEndian<uint32_t>(fatSectors[i], at + 4 * k);
        }
        qToLittleEndian<uint32_t>(d + 1 < difatCount ? difatStart + d + 1 : kEndOfChain, at + sectorSize - 4);
    }

    QByteArray header = header_;
    if (sectorShift_ == 12)
        putU32(header, 0x28, directoryCount);
    putU32(header, 0x2C, fatCount);
    putU32(header, 0x30, directoryStart);
    putU32(header, 0x3C, miniFatCount ? miniFatStart : kEndOfChain);
    putU32(header, 0x40, miniFatCount);
    putU32(header, 0x44, difatCount ? difatStart : kEndOfChain);
    putU32(header, 0x48, difatCount);
    for (int i = 0; i < kHeaderDifatEntries; ++i)
        putU32(header, 0x4C + 4 * i, i < fatSectors.size() ? fatSectors[i] : kFreeSector);
    if (firstNewSector == 0)
        header.append(QByteArray(sectorSize - kHeaderSize, '\0'));

    // What the new header points to is written before the header, so that a reader of
    // the file meets the old package or the new one whole. The writes are not synced:
    // the packages edited here are a run's own copies, which a crash leaves unused, and
    // a sync would wait for the whole package just copied.
    if (!tarn::files::WriteFullyAt(outFd, sectorOffset(firstNewSector), out.constData(), uint64_t(out.size()))
        || !tarn::files::WriteFullyAt(outFd, 0, header.constData(), uint64_t(header.size()))) {
        *error = QStringLiteral("cannot write the package");
        return false;
    }
    return true;
}

bool CompoundFile::WriteCopy(int outFd, const QMap<QString, QByteArray>& streams, QString* error) const
{
    for (const QString& name : Names())
        if (!streams.contains(name)) {
            *error = QStringLiteral("stream missing from the copy");
            return false;
        }
    return writeLayout(outFd, 0, {}, streams, error);
}

bool CompoundFile::ReplaceStreams(const QMap<QString, QByteArray>& changed, QString* error)
{
    const QStringList names = Names();
    for (auto it = changed.constBegin(); it != changed.constEnd(); ++it)
        if (!names.contains(it.key())) {
            *error = QStringLiteral("no stream of that name");
            return false;
        }
    const uint32_t sectorSize = 1u << sectorShift_;
    if (fileSize_ <= sectorSize) {
        *error = QStringLiteral("file shorter than its header");
        return false;
    }
    const uint32_t firstNew = static_cast<uint32_t>((fileSize_ - sectorSize + sectorSize - 1) / sectorSize);
    // Sectors of what the new layout replaces are free once the header points to it;
    // until then the old layout still uses them, so nothing is written into them.
    QVector<uint32_t> released = difatSectors_ + directorySectors_ + miniFatSectors_;
    auto release = [&](uint32_t start) {
        const auto sectors = chain(start);
        if (sectors)
            released += *sectors;
        return sectors.has_value();
    };
    bool chainsWhole = entries_.front().size == 0 || release(entries_.front().start);
    for (qsizetype i = 1; i < entries_.size(); ++i)
        if (entries_[i].type == kTypeStream && entries_[i].size >= kMiniCutoff && changed.contains(entries_[i].name))
            chainsWhole = release(entries_[i].start) && chainsWhole;
    if (!chainsWhole) {
        *error = QStringLiteral("broken chain of a replaced stream");
        return false;
    }
    return writeLayout(fd_, firstNew, released, changed, error);
}

} // namespace tarn::setup
