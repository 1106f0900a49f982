// The allocation table of a compound file, read from the file a window at a time as
// chains reach it. A package of hundreds of megabytes has a table of megabytes, while
// the package edits walk only the chains of its tables and directory: a few of its
// sectors.
#pragma once

#include <QVector>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace tarn::setup {

class SectorTable {
public:
    SectorTable() = default;
    // The table held in `tableSectors` (in order) of the file open on fd, whose sectors
    // are 1 << sectorShift bytes after a header of one sector.
    SectorTable(int fd, uint32_t sectorShift, QVector<uint32_t> tableSectors);

    // The entry of `sector`: the next sector of its chain or a marker; nullopt when the
    // sector lies beyond the table or its part of the table cannot be read.
    std::optional<uint32_t> next(uint32_t sector) const;
    // The entries held in the table's `index`th sector (in this machine's byte order);
    // nullptr when that part cannot be read.
    const uint32_t* block(uint32_t index) const;

    uint32_t entriesPerBlock() const { return entriesPerBlock_; }
    const QVector<uint32_t>& blockSectors() const { return sectors_; }

private:
    bool load(uint32_t window) const;

    int fd_ = -1;
    uint32_t sectorShift_ = 9;
    uint32_t entriesPerBlock_ = 128;
    uint32_t blocksPerWindow_ = 1;
    QVector<uint32_t> sectors_;
    mutable std::vector<std::unique_ptr<uint32_t[]>> windows_;
};

} // namespace tarn::setup
