// Memory about to be written for the first time. A large read (a script's lines, the
// bytes behind the program's image) fills tens of megabytes the process has never
// touched, and each page would otherwise be faulted in by its first write, one trap at
// a time; asking for the whole range at once costs one call and changes no byte. Where
// the system cannot, the pages come as they are written.
#pragma once

#include <QtGlobal>

#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

namespace tarn::files {

inline void PrepareFreshMemory(const void* begin, qsizetype bytes)
{
#ifdef MADV_POPULATE_WRITE
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    const std::uintptr_t first = (start + page - 1) / page * page;
    const std::uintptr_t last = (start + static_cast<std::uintptr_t>(bytes)) / page * page;
    if (last > first)
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(begin);
    Q_UNUSED(bytes);
#endif
}

} // namespace tarn::files
