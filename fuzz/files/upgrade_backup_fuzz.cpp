// The upgrade backup file read whole: refused or taken, never a crash; what is taken
// writes back to the same bytes.
#include "configurator/link/files/upgrade_backup_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarn::link;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<UpgradeBackup> backup = ParseUpgradeBackup(bytes);
    if (!backup)
        return 0;
    const std::optional<UpgradeBackup> again = ParseUpgradeBackup(FormatUpgradeBackup(*backup));
    if (!again || FormatUpgradeBackup(*again) != FormatUpgradeBackup(*backup))
        std::abort();
    return 0;
}
