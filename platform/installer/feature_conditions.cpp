/*
 * Applies the Condition table to the package model's features. Each row whose condition holds,
 * given the properties and install states, overwrites the level of the features with its key, so a
 * later matching row for the same feature wins.
 */
#include "platform/installer/feature_conditions.h"

#include "platform/installer/install_condition.h"

namespace tarn::installer {

std::optional<QString> applyFeatureConditions(Database& db, PackageModel& model, const QMap<QString, QString>& props,
                                              const InstallStates& states)
{
    if (!db.tableExists(QStringLiteral("Condition")))
        return std::nullopt;
    for (const Record& r : db.select(QStringLiteral("SELECT `Feature_`, `Level`, `Condition` FROM `Condition`"))) {
        const std::optional<bool> holds = evaluateCondition(r.text(3), props, &states);
        if (!holds)
            return QStringLiteral("The condition of feature %1 cannot be read: %2").arg(r.text(1), r.text(3));
        if (!*holds)
            continue;
        for (FeatureRow& f : model.features)
            if (f.key == r.text(1))
                f.level = r.integer(2).value_or(f.level);
    }
    return std::nullopt;
}

} // namespace tarn::installer
