// The package's sequence carried out row by row, in number order, as far as it decides
// what the run does: set-property and set-folder actions, the searches, the related
// products, the launch conditions, the choice of features and components
// (CostFinalize) and RemoveExistingProducts, each seeing the properties the rows before
// it set. The condition of every other row is read at its place too, with the
// properties as they stand there, and kept for when the action comes up: the actions
// that change the machine set no property, so reading them here is reading them at
// their row, and everything the run will do is known before it changes anything.
#include "platform/installer/install_session_state.h"

#include "platform/installer/app_search.h"
#include "platform/installer/feature_conditions.h"
#include "platform/installer/install_condition.h"
#include "platform/installer/launch_checks.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::installer {

bool InstallSession::runSequenceRows(Database& db, QString* error)
{
    fillInstalledStates();
    QVector<RelatedFound> found;
    bool chosen = false, removesExisting = false;
    for (const ActionRow& row : model_.executeSequence) {
        // Negative numbers name the actions run when the installation ends (success,
        // cancel, failure), never a place among the others.
        if (row.sequence <= 0)
            continue;
        // Every condition was read before the run began (package_conditions.h).
        const bool holds = evaluateCondition(row.condition, props_, &states_).value_or(false);
        if (!conditionHolds_.contains(row.action))
            conditionHolds_.insert(row.action, holds);
        if (!holds)
            continue;
        if (model_.customActions.contains(row.action)) {
            // Only set-property and set-folder actions get this far (refuseForeignActions).
            const CustomActionRow& action = model_.customActions.value(row.action);
            props_.insert(action.source, format(action.target));
            resolveFolders();
        } else if (row.action == QLatin1String("AppSearch")) {
            runAppSearch(reg_, db, props_, [this](const QString& text) { return format(text); });
        } else if (row.action == QLatin1String("FindRelatedProducts")) {
            found = findRelatedProducts(reg_, db, props_);
        } else if (row.action == QLatin1String("LaunchConditions")) {
            if (std::optional<QString> refusal = refusalOfLaunchConditions(
                    db, props_, states_, [this](const QString& text) { return format(text); })) {
                *error = *refusal;
                return false;
            }
        } else if (row.action == QLatin1String("CostFinalize") && !chosen) {
            if (!chooseFeaturesAndComponents(db, error))
                return false;
            chosen = true;
        } else if (row.action == QLatin1String("RemoveExistingProducts")) {
            removesExisting = true;
        } else if (row.action == QLatin1String("ScheduleReboot")) {
            restart_ = true;
        }
    }
    related_ = relatedProductsOf(found, removesExisting);
    // A sequence without CostFinalize still installs something: the choice is made once
    // its rows are done.
    return chosen || chooseFeaturesAndComponents(db, error);
}

// What the machine holds before the run: the product's features and components, as
// conditions read them (!Feature, ?Component).
void InstallSession::fillInstalledStates()
{
    const bool installed = before_ && before_->state == state::Installed;
    // Looked up by key: a package of many thousand components asks for each.
    const QSet<QString> featuresBefore = before_ ? QSet<QString>(before_->features.begin(), before_->features.end())
                                                 : QSet<QString>();
    for (const FeatureRow& f : model_.features)
        states_.featureInstalled.insert(f.key, !featuresBefore.contains(f.key) ? installstate::Absent
                                               : installed                     ? installstate::Local
                                                                               : installstate::Advertised);
    for (const ComponentRow& c : model_.components)
        states_.componentInstalled.insert(c.key, installed && before_->components.contains(c.key) ? installstate::Local
                                                                                                : installstate::Absent);
}

// The choice of features and components, and what the run does with each (&Feature,
// $Component): installs (or advertises) what it newly chooses or reinstalls, removes
// what it no longer chooses; nothing for the rest.
bool InstallSession::chooseFeaturesAndComponents(Database& db, QString* error)
{
    if (std::optional<QString> unread = applyFeatureConditions(db, model_, props_, states_)) {
        *error = *unread;
        return false;
    }
    if (!chooseComponents(error))
        return false;
    if (before_)
        for (const QString& c : before_->components)
            if (!components_.contains(c))
                removed_.insert(c);
    const QString reinstall = props_.value(QStringLiteral("REINSTALL"));
    QSet<QString> reinstalled;
    for (const QString& f : reinstall.split(QLatin1Char(','), Qt::SkipEmptyParts))
        reinstalled.insert(f.trimmed());
    const bool all = reinstall.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0;
    const bool wasInstalled = before_ && before_->state == state::Installed;
    const int placed = advertise_ ? installstate::Advertised : installstate::Local;
    QSet<QString> componentsPlaced;
    for (const QString& f : features_) {
        const bool anew = !wasInstalled || !before_->features.contains(f) || all || reinstalled.contains(f);
        if (!anew)
            continue;
        states_.featureAction.insert(f, placed);
        for (const QString& c : model_.featureComponents.values(f))
            if (components_.contains(c))
                componentsPlaced.insert(c);
    }
    for (const QString& f : before_ ? before_->features : QStringList())
        if (!features_.contains(f))
            states_.featureAction.insert(f, installstate::Absent);
    const QSet<QString> componentsBefore =
        wasInstalled ? QSet<QString>(before_->components.begin(), before_->components.end()) : QSet<QString>();
    for (const QString& c : components_)
        if (componentsPlaced.contains(c) || !componentsBefore.contains(c))
            states_.componentAction.insert(c, advertise_ ? installstate::Advertised : installstate::Local);
    for (const QString& c : removed_)
        states_.componentAction.insert(c, installstate::Absent);
    return true;
}

// Standard actions whose work this installer does as part of another: a package that
// leaves one out of a run where it has work to do is refused before anything changes,
// as neither doing the work nor skipping the action it belongs to would be what the
// package asks. The product's record is written by RegisterProduct and PublishProduct
// alike, and taken away at a removal whatever they say, as the removal's commit.
std::optional<QString> InstallSession::refusalOfSkippedActions(Database& db, bool removing) const
{
    const auto rowsOf = [&](const char* table, const char* column, const QSet<QString>& components) {
        if (!db.tableExists(QString::fromLatin1(table)))
            return false;
        for (const Record& r : db.select(QStringLiteral("SELECT `%1` FROM `%2`")
                                             .arg(QString::fromLatin1(column), QString::fromLatin1(table))))
            if (components.contains(r.text(1)))
                return true;
        return false;
    };
    const auto tableHasRows = [&](const char* table) {
        return db.tableExists(QString::fromLatin1(table))
               && !db.select(QStringLiteral("SELECT * FROM `%1`").arg(QString::fromLatin1(table))).isEmpty();
    };
    bool shortcutsRemoved = false;
    for (const ShortcutRow& s : model_.shortcuts)
        shortcutsRemoved = shortcutsRemoved || removed_.contains(s.component);
    const bool placing = !removing && !advertise_;
    const bool typesRemoved = rowsOf("Extension", "Component_", removed_);
    const bool typesPlaced = placing && rowsOf("Extension", "Component_", components_);
    struct Folded {
        const char* action;
        const char* within; // the action, or the work, that does it here
        bool hasWork;
    };
    const Folded folded[] = {
        {"RemoveShortcuts", "RemoveFiles", shortcutsRemoved},
        {"RemoveDuplicateFiles", "RemoveFiles", rowsOf("DuplicateFile", "Component_", removed_)},
        {"UnregisterExtensionInfo", "RemoveRegistryValues", typesRemoved},
        {"UnregisterProgIdInfo", "RemoveRegistryValues", typesRemoved && tableHasRows("ProgId")},
        {"UnregisterMIMEInfo", "RemoveRegistryValues", typesRemoved && tableHasRows("MIME")},
        {"RegisterProgIdInfo", "RegisterExtensionInfo", typesPlaced && tableHasRows("ProgId")},
        {"RegisterMIMEInfo", "RegisterExtensionInfo", typesPlaced && tableHasRows("MIME")},
        {"RegisterProduct", "writing the product's record", !removing},
        {"PublishProduct", "writing the product's record", !removing},
    };
    for (const Folded& f : folded) {
        const QString action = QString::fromLatin1(f.action);
        if (!f.hasWork || conditionHolds_.value(action, true))
            continue;
        QString condition;
        for (const ActionRow& row : model_.executeSequence)
            if (row.action == action && row.sequence > 0 && condition.isEmpty())
                condition = row.condition;
        return QStringLiteral("The installer package's sequence leaves out %1 in this run (its condition: %2); "
                              "this installer does its work as part of %3, so the run does not go on.")
            .arg(action, condition, QString::fromLatin1(f.within));
    }
    return std::nullopt;
}

} // namespace tarn::installer
