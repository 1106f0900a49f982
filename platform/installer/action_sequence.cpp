#include "platform/installer/action_sequence.h"

#include <QHash>

#include <algorithm>

namespace tarn::installer {

namespace {

// The action's number in the standard sequence; 0 for one it does not hold.
int standardNumberOf(const QString& action)
{
    // The standard numbers of the actions this installer carries out.
    static const QHash<QString, int> standard = {
        {QStringLiteral("SelfUnregModules"), 2200},
        {QStringLiteral("RemoveRegistryValues"), 2600},
        {QStringLiteral("RemoveIniValues"), 3100},
        {QStringLiteral("RemoveEnvironmentStrings"), 3300},
        {QStringLiteral("RemoveFiles"), 3500},
        {QStringLiteral("RemoveFolders"), 3600},
        {QStringLiteral("CreateFolders"), 3700},
        {QStringLiteral("MoveFiles"), 3800},
        {QStringLiteral("InstallFiles"), 4000},
        {QStringLiteral("DuplicateFiles"), 4210},
        {QStringLiteral("CreateShortcuts"), 4500},
        {QStringLiteral("RegisterExtensionInfo"), 4700},
        {QStringLiteral("WriteRegistryValues"), 5000},
        {QStringLiteral("WriteIniValues"), 5100},
        {QStringLiteral("WriteEnvironmentStrings"), 5200},
    };
    return standard.value(action, 0);
}

} // namespace

QStringList ActionsInSequence(const QVector<ActionRow>& packageSequence, const QStringList& actions)
{
    struct Placed {
        QString action;
        int sequence, standard;
    };
    QVector<Placed> placed;
    for (const QString& action : actions) {
        const int standard = standardNumberOf(action);
        int sequence = standard;
        // Negative numbers name the actions run when the installation ends (success,
        // cancel, failure), never a place among the others.
        for (const ActionRow& row : packageSequence)
            if (row.action == action && row.sequence > 0)
                sequence = row.sequence;
        placed.append({action, sequence, standard});
    }
    // RemoveFolders removes only empty folders, so it must follow the actions that
    // empty them; a package that numbers it before RemoveFiles has it run right after.
    const auto numberOf = [&](const char* action) {
        return std::find_if(placed.begin(), placed.end(),
                            [&](const Placed& p) { return p.action == QLatin1String(action); });
    };
    if (const auto folders = numberOf("RemoveFolders"), files = numberOf("RemoveFiles");
        folders != placed.end() && files != placed.end() && folders->sequence < files->sequence)
        folders->sequence = files->sequence;
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return a.sequence != b.sequence ? a.sequence < b.sequence : a.standard < b.standard;
    });
    QStringList out;
    for (const Placed& p : placed)
        out.append(p.action);
    return out;
}

} // namespace tarn::installer
