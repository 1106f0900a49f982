// Feeds arbitrary bytes to the reader of program files' version resources.
#include "setup/fileutil/file_version.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer image(&bytes);
    image.open(QIODevice::ReadOnly);
    tarn::setup::ReadFileVersion(image);
    return 0;
}
