/*
 * Checks every condition a package holds before its run. The five sequence tables, LaunchCondition
 * and Condition are read straight from the database, and the components' conditions come from the
 * loaded model. The first condition that cannot be read stops the scan and becomes the refusal
 * text. A table the package lacks is skipped and is no fault.
 */
#include "platform/installer/package_conditions.h"

#include "platform/installer/install_condition.h"

namespace tarn::installer {

std::optional<QString> refusalOfUnreadableConditions(Database& db, const PackageModel& model)
{
    const auto refusal = [](const QString& table, const QString& row, const QString& condition) {
        return QStringLiteral("The condition of the %1 row %2 cannot be read: %3").arg(table, row, condition);
    };
    struct Source {
        const char* table;
        const char* columns; // the row's name, then its condition
    };
    // The Condition table's rows are named by their feature and level, the only key
    // they have.
    const Source sources[] = {
        {"InstallExecuteSequence", "`Action`, `Condition`"},
        {"InstallUISequence", "`Action`, `Condition`"},
        {"AdminExecuteSequence", "`Action`, `Condition`"},
        {"AdminUISequence", "`Action`, `Condition`"},
        {"AdvtExecuteSequence", "`Action`, `Condition`"},
        {"LaunchCondition", "`Description`, `Condition`"},
        {"Condition", "`Feature_`, `Condition`, `Level`"},
    };
    for (const Source& source : sources) {
        const QString table = QString::fromLatin1(source.table);
        if (!db.tableExists(table))
            continue;
        // The column lists put the row's name in field 1 and the condition in field 2; only the
        // Condition table adds its level as field 3.
        for (const Record& r : db.select(QStringLiteral("SELECT %1 FROM `%2`").arg(QLatin1String(source.columns), table))) {
            if (conditionIsReadable(r.text(2)))
                continue;
            // Condition rows have no single key column, so feature and level name them: feature
            // "Main" at level 3 gives "Main (level 3)", and a null level shows as 0.
            const QString row = table == QLatin1String("Condition")
                                    ? QStringLiteral("%1 (level %2)").arg(r.text(1)).arg(r.integer(3).value_or(0))
                                    : r.text(1);
            return refusal(table, row, r.text(2));
        }
    }
    // Components are checked only after every table, so a refusal from a table row comes first.
    for (const ComponentRow& c : model.components)
        if (!conditionIsReadable(c.condition))
            return refusal(QStringLiteral("Component"), c.key, c.condition);
    return std::nullopt;
}

} // namespace tarn::installer
