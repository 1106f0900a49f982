// Memory about to be written for the first time. A large read (a script's lines, the
// bytes behind the program's image) fills tens of megabytes the process has never
// touched, and each page would otherwise be faulted in by its first write, one trap at
// a time; asking for the whole range at once costs one call and changes no byte. Where
// the system cannot, the pages come as they are written.
//
// Where the system backs memory with large pages on request, a large fresh area asks
// for them: one fault then brings 2 MiB instead of 4 KiB, and a long script's run
// (hundreds of thousands of small texts on the heap) takes a few hundred faults
// instead of tens of thousands. Elsewhere the request changes nothing.
#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

namespace tarn::files {

namespace fresh_memory_detail {

inline std::uintptr_t PageSize()
{
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    return page;
}

// The whole pages inside [begin, begin + bytes), or an empty range.
inline bool WholePages(const void* begin, std::size_t bytes, std::uintptr_t& first, std::uintptr_t& last)
{
    const std::uintptr_t page = PageSize();
    const auto start = reinterpret_cast<std::uintptr_t>(begin);
    first = (start + page - 1) / page * page;
    last = (start + bytes) / page * page;
    return last > first;
}

} // namespace fresh_memory_detail

// A large fresh area asks to be backed by large pages (before its first write).
inline void AskForLargePages(const void* begin, std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    std::uintptr_t first = 0;
    std::uintptr_t last = 0;
    // Below this an area holds no whole large page worth asking for.
    constexpr std::size_t kLargeAreaBytes = std::size_t(4) << 20;
    if (bytes >= kLargeAreaBytes && fresh_memory_detail::WholePages(begin, bytes, first, last))
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    Q_UNUSED(begin);
    Q_UNUSED(bytes);
#endif
}

inline void PrepareFreshMemory(const void* begin, qsizetype bytes)
{
    if (bytes <= 0)
        return;
    AskForLargePages(begin, std::size_t(bytes));
#ifdef MADV_POPULATE_WRITE
    std::uintptr_t first = 0;
    std::uintptr_t last = 0;
    if (fresh_memory_detail::WholePages(begin, std::size_t(bytes), first, last))
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#endif
}

// Makes the heap grow `bytes` ahead of what it holds, whenever it grows, and asks for
// large pages over the room it has now. Called once at a program's start, before the
// heap fills with the many small allocations of its work. The room costs address space
// only until it is written; memory given back keeps `bytes` in hand.
inline void GrowHeapAhead(std::size_t bytes)
{
    if (::mallopt(M_TOP_PAD, int(bytes)) != 1)
        return;
    // Small blocks come from the heap's free end; taking them until the heap has grown
    // once makes that growth now, with the room above. They go back at once.
    constexpr std::size_t kProbe = 64 * 1024;
    constexpr int kMostProbes = 64;
    const auto* const endBefore = static_cast<const char*>(::sbrk(0));
    std::vector<void*> probes;
    probes.reserve(kMostProbes);
    const char* lowest = nullptr;
    for (int i = 0; i < kMostProbes && static_cast<const char*>(::sbrk(0)) == endBefore; ++i) {
        void* probe = std::malloc(kProbe);
        if (!probe)
            break;
        probes.push_back(probe);
        if (!lowest || static_cast<const char*>(probe) < lowest)
            lowest = static_cast<const char*>(probe);
    }
    const auto* const endAfter = static_cast<const char*>(::sbrk(0));
    for (void* probe : probes)
        std::free(probe);
    if (lowest && endAfter > lowest)
        AskForLargePages(lowest, std::size_t(endAfter - lowest));
}

} // namespace tarn::files
