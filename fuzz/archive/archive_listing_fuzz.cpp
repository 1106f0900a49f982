// Lists arbitrary bytes as an archive, the way the setup program lists media it
// downloaded, and maps every listed name to its place in a target folder. A
// place must never climb out of the folder or start at the top.
#include "platform/archive/archive_lister.h"
#include "platform/archive/entry_paths.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

void checkPlace(const std::string& name, bool withoutPaths)
{
    const std::optional<std::string> found = tarn::archive::entryDiskPath(name, withoutPaths);
    if (!found || found->empty())
        return;
    const std::string& place = *found;
    if (place.front() == '/' || place.find('\\') != std::string::npos)
        std::abort();
    for (std::string_view part : tarn::archive::pathComponents(place)) {
        if (part.empty() || part == "." || part == "..")
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader wants a path; an in-memory file gives it one without touching disk.
    static const int file = memfd_create("archive", MFD_CLOEXEC);
    if (file < 0 || ftruncate(file, 0) != 0 || pwrite(file, data, size, 0) != static_cast<ssize_t>(size))
        return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(file);

    tarn::archive::PasswordSource password("fuzz", [] { return std::optional<std::string>("other"); });
    std::vector<tarn::archive::ListedEntry> entries;
    if (tarn::archive::listArchive(path, password, entries) != 0)
        return 0;
    for (const tarn::archive::ListedEntry& entry : entries) {
        checkPlace(entry.name, false);
        checkPlace(entry.name, true);
    }
    return 0;
}
