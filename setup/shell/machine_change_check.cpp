#include "setup/shell/machine_change_check.h"

#include "platform/paths/account_part.h"
#include "platform/paths/paths.h"

namespace tarn::setup {

std::optional<QString> MachineChangeRefusal()
{
    if (tarn::paths::MayChangeMachine())
        return std::nullopt;
    const QString owner = tarn::paths::MachineOwnerName();
    return QStringLiteral("The software in %1 was installed for all users by %2. This account (%3) may use it but not "
                          "install, repair, modify or remove anything there: only %2 may, for example with "
                          "\"sudo\" when %2 is root.")
        .arg(tarn::paths::machineRoot(), owner, tarn::paths::AccountName());
}

} // namespace tarn::setup
