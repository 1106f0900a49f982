#include "setup/installer/sector_table.h"

#include "platform/files/positional_io.h"

#include <QtEndian>

#include <algorithm>


namespace tarn::setup {

namespace {

// One read fetches this much of the table at most (fewer bytes where the table ends or
// its sectors do not follow each other): large enough that the chains of a package's
// tables, which lie near each other, need one or two reads.
constexpr uint32_t kWindowBytes = 64 * 1024;

} // namespace

SectorTable::SectorTable(int fd, uint32_t sectorShift, QVector<uint32_t> tableSectors)
    : fd_(fd), sectorShift_(sectorShift), entriesPerBlock_((1u << sectorShift) / 4),
      blocksPerWindow_(std::max<uint32_t>(1, kWindowBytes >> sectorShift)), sectors_(std::move(tableSectors))
{
    windows_.resize((size_t(sectors_.size()) + blocksPerWindow_ - 1) / blocksPerWindow_);
}

bool SectorTable::load(uint32_t window) const
{
    const uint32_t first = window * blocksPerWindow_;
    const uint32_t count = std::min<uint32_t>(blocksPerWindow_, uint32_t(sectors_.size()) - first);
    const uint32_t sectorSize = 1u << sectorShift_;
    auto entries = std::make_unique_for_overwrite<uint32_t[]>(size_t(count) * entriesPerBlock_);
    char* bytes = reinterpret_cast<char*>(entries.get());
    // Sectors that follow each other in the file are read in one piece.
    for (uint32_t i = 0; i < count;) {
        uint32_t run = 1;
        while (i + run < count && sectors_[first + i + run] == sectors_[first + i] + run)
            ++run;
        if (!tarn::files::ReadFullyAt(fd_, (uint64_t(sectors_[first + i]) + 1) << sectorShift_,
                          bytes + size_t(i) * sectorSize, uint64_t(run) * sectorSize))
            return false;
        i += run;
    }
    qFromLittleEndian<uint32_t>(bytes, qsizetype(count) * entriesPerBlock_, bytes);
    windows_[window] = std::move(entries);
    return true;
}

const uint32_t* SectorTable::block(uint32_t index) const
{
    if (index >= uint32_t(sectors_.size()))
        return nullptr;
    const uint32_t window = index / blocksPerWindow_;
    if (!windows_[window] && !load(window))
        return nullptr;
    return windows_[window].get() + size_t(index % blocksPerWindow_) * entriesPerBlock_;
}

std::optional<uint32_t> SectorTable::next(uint32_t sector) const
{
    const uint32_t* entries = block(sector / entriesPerBlock_);
    if (!entries)
        return std::nullopt;
    return entries[sector % entriesPerBlock_];
}

} // namespace tarn::setup
