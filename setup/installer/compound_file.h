// The container format of installer packages (one root storage of named streams, in
// sectors chained by an allocation table), read and changed without going through the
// database library's writer, which rewrites every stream of the file in small pieces:
// a package holding a large cabinet would be copied whole for each edit of a table.
//
// Only what the package edits before a run need: a copy of the file without its large
// payload streams (the database library edits that copy quickly), and the changed
// streams put back into the full package. The change never overwrites a byte the file
// held: the new streams, the new directory, the sectors of the allocation table whose
// entries change and a new index of the table are appended, and only then does the
// file's first sector point to them, so a package read at any moment is the old one or
// the new one whole. Both the reading and the change cost what the tables and the
// directory hold, not what the payload does.
#pragma once

#include "setup/installer/sector_table.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QVector>

#include <cstdint>
#include <optional>

namespace tarn::setup {

class CompoundFile {
public:
    // Reads the structure (no payload bytes) of the file open on fd; nullopt and the
    // reason in *error when it is no compound file this code can change: a broken
    // chain, a storage below the root, an entry that is neither stream nor root.
    static std::optional<CompoundFile> Read(int fd, QString* error);

    // Every stream's bytes by directory name, except the streams the payload test
    // leaves out (held as empty ones); the test's streams are never read.
    // nullopt when a read fails.
    std::optional<QMap<QString, QByteArray>> Streams(bool leavePayloadOut) const;
    // Whether a stream is payload the package edits never touch: large, and neither a
    // table nor a summary information stream.
    bool IsPayload(const QString& name) const;

    // Writes a new compound file on outFd (empty, regular) with the same directory and
    // the given streams' bytes (by name; every name of the directory must be there).
    bool WriteCopy(int outFd, const QMap<QString, QByteArray>& streams, QString* error) const;
    // Replaces the named streams' bytes in this file (open read-write on the fd it was
    // read from), as described above (the writes ordered, not synced). Names must be in
    // the directory.
    bool ReplaceStreams(const QMap<QString, QByteArray>& changed, QString* error);

    QStringList Names() const;

private:
    struct Entry {
        QByteArray raw; // the 128 bytes of the directory entry
        QString name;
        int type = 0;
        uint32_t start = 0;
        uint64_t size = 0;
    };
    struct Layout;

    std::optional<QVector<uint32_t>> chain(uint32_t start) const;
    std::optional<QVector<uint32_t>> miniChain(uint32_t start) const;
    std::optional<QByteArray> readChain(uint32_t start, uint64_t size) const;
    std::optional<QByteArray> readMiniStream() const;
    uint64_t sectorOffset(uint32_t sector) const { return (uint64_t(sector) + 1) << sectorShift_; }
    bool writeLayout(int outFd, uint32_t firstNewSector, const QVector<uint32_t>& released,
                     const QMap<QString, QByteArray>& newBytes, QString* error) const;

    int fd_ = -1;
    QByteArray header_;
    uint32_t sectorShift_ = 9;
    uint64_t fileSize_ = 0;
    uint64_t sectorsInFile_ = 0;
    SectorTable fat_;
    QVector<uint32_t> difatSectors_;
    QVector<uint32_t> miniFat_;
    QVector<uint32_t> miniFatSectors_;
    QVector<uint32_t> directorySectors_;
    QVector<Entry> entries_;
};

} // namespace tarn::setup
