#include "platform/installer/action_sequence.h"

#include <QHash>

#include <algorithm>

namespace tarn::installer {

int StandardSequenceOf(const QString& action)
{
    static const QHash<QString, int> standard = {
        {QStringLiteral("LaunchConditions"), 100},
        {QStringLiteral("AppSearch"), 400},
        {QStringLiteral("CostInitialize"), 800},
        {QStringLiteral("FileCost"), 900},
        {QStringLiteral("CostFinalize"), 1000},
        {QStringLiteral("InstallValidate"), 1400},
        {QStringLiteral("InstallInitialize"), 1500},
        {QStringLiteral("ProcessComponents"), 1600},
        {QStringLiteral("UnpublishComponents"), 1700},
        {QStringLiteral("UnpublishFeatures"), 1800},
        {QStringLiteral("SelfUnregModules"), 2200},
        {QStringLiteral("RemoveRegistryValues"), 2600},
        {QStringLiteral("UnregisterExtensionInfo"), 2800},
        {QStringLiteral("UnregisterProgIdInfo"), 2900},
        {QStringLiteral("UnregisterMIMEInfo"), 3000},
        {QStringLiteral("RemoveIniValues"), 3100},
        {QStringLiteral("RemoveShortcuts"), 3200},
        {QStringLiteral("RemoveEnvironmentStrings"), 3300},
        {QStringLiteral("RemoveDuplicateFiles"), 3400},
        {QStringLiteral("RemoveFiles"), 3500},
        {QStringLiteral("RemoveFolders"), 3600},
        {QStringLiteral("CreateFolders"), 3700},
        {QStringLiteral("MoveFiles"), 3800},
        {QStringLiteral("InstallFiles"), 4000},
        {QStringLiteral("DuplicateFiles"), 4210},
        {QStringLiteral("CreateShortcuts"), 4500},
        {QStringLiteral("RegisterExtensionInfo"), 4700},
        {QStringLiteral("RegisterProgIdInfo"), 4800},
        {QStringLiteral("RegisterMIMEInfo"), 4900},
        {QStringLiteral("WriteRegistryValues"), 5000},
        {QStringLiteral("WriteIniValues"), 5100},
        {QStringLiteral("WriteEnvironmentStrings"), 5200},
        {QStringLiteral("SelfRegModules"), 5600},
        {QStringLiteral("RegisterUser"), 6000},
        {QStringLiteral("RegisterProduct"), 6100},
        {QStringLiteral("PublishFeatures"), 6300},
        {QStringLiteral("PublishProduct"), 6400},
        {QStringLiteral("InstallFinalize"), 6600},
    };
    return standard.value(action, 0);
}

QStringList ActionsInSequence(const QVector<ActionRow>& packageSequence, const QStringList& actions)
{
    struct Placed {
        QString action;
        int sequence, standard;
    };
    QVector<Placed> placed;
    for (const QString& action : actions) {
        const int standard = StandardSequenceOf(action);
        int sequence = standard;
        // Negative numbers name the actions run when the installation ends (success,
        // cancel, failure), never a place among the others.
        for (const ActionRow& row : packageSequence)
            if (row.action == action && row.sequence > 0)
                sequence = row.sequence;
        placed.append({action, sequence, standard});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.sequence != b.sequence ? a.sequence < b.sequence : a.standard < b.standard;
    });
    QStringList out;
    for (const Placed& p : placed)
        out.append(p.action);
    return out;
}

} // namespace tarn::installer
