// Finds the end of an ELF image in arbitrary bytes: the reader that locates the
// language file behind the archive library and the script behind the setup
// program. It must never read outside the file, and an image it accepts must fit
// in the file.
#include "platform/archive/elf_image.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const tarn::archive::ReadAt readAt = [data, size](uint64_t offset, void* buffer, size_t count) {
        if (offset > size || count > size - offset)
            return false;
        std::memcpy(buffer, data + offset, count);
        return true;
    };
    const std::optional<uint64_t> imageSize = tarn::archive::elfImageSize(readAt, size);
    if (imageSize && *imageSize > size)
        std::abort();
    return 0;
}
