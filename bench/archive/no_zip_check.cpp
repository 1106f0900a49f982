// The zip check left out: the bench's copy of the library built with this in place of
// the check times extraction without it, against the library as it ships.
#include "platform/archive/zip_directory.h"

namespace tarn::archive {

std::optional<ZipProblem> ZipDirectoryRefusal(int)
{
    return std::nullopt;
}

// The bench extracts plain archives only, never one behind a program.
bool HoldsZipArchive(int)
{
    return true;
}

} // namespace tarn::archive
