/*
 * Decides, before anything is changed, whether this account may run a setup in the machine root,
 * and when it may not, builds the refusal text.
 */
#include "setup/shell/machine_change_check.h"

#include "platform/paths/account_part.h"
#include "platform/paths/paths.h"

namespace tarn::setup {

std::optional<QString> MachineChangeRefusal()
{
    if (tarn::paths::MayChangeMachine())
        return std::nullopt;
    const QString owner = tarn::paths::MachineOwnerName();
    // An owner named root gets a sudo hint; any other owner is simply named.
    const QString who = owner == QLatin1String("root") ? QStringLiteral("only root may (with sudo, for example)")
                                                       : QStringLiteral("only %1 may").arg(owner);
    return QStringLiteral("The software in %1 was installed for all users by %2. This account (%3) may use it but not "
                          "install, repair, modify or remove anything there: %4.")
        .arg(tarn::paths::machineRoot(), owner, tarn::paths::AccountName(), who);
}

} // namespace tarn::setup
