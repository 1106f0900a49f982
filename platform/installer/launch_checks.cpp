#include "platform/installer/launch_checks.h"

#include "platform/installer/app_search.h"
#include "platform/installer/install_condition.h"
#include "platform/installer/product_store.h"

#include <array>

namespace tarn::installer {

namespace {

constexpr int OnlyDetect = 0x2, MinInclusive = 0x100, MaxInclusive = 0x200;

// Whether the sequence runs the standard action, its condition evaluated now.
bool sequenceRuns(const PackageModel& model, const QMap<QString, QString>& props, const char* action)
{
    for (const ActionRow& a : model.executeSequence)
        if (a.action == QLatin1String(action))
            return evaluateCondition(a.condition, props).value_or(false);
    return false;
}

// "major.minor.build": the installer compares these three fields only.
std::array<long long, 3> versionOf(const QString& text)
{
    std::array<long long, 3> v{0, 0, 0};
    const QStringList parts = text.split(QLatin1Char('.'));
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        v[size_t(i)] = parts[i].trimmed().toLongLong();
    return v;
}

bool inRange(const QString& version, const Record& row)
{
    const auto v = versionOf(version);
    const int attributes = row.integer(5).value_or(0);
    if (!row.text(2).isEmpty()) {
        const auto min = versionOf(row.text(2));
        if (v < min || (v == min && !(attributes & MinInclusive)))
            return false;
    }
    if (!row.text(3).isEmpty()) {
        const auto max = versionOf(row.text(3));
        if (v > max || (v == max && !(attributes & MaxInclusive)))
            return false;
    }
    return true;
}

// Each Upgrade row's action property gets the installed products it finds. A product
// that a row would remove (not "only detect") is to be replaced when the sequence
// removes existing products; a newer product of the package's own upgrade code that
// no row removes is noted, so that the older package is refused over it.
void findRelatedProducts(registry::Registry& reg, Database& db, const PackageModel& model,
                         QMap<QString, QString>& props, RelatedProducts& related)
{
    const QString self = props.value(QStringLiteral("ProductCode")).toUpper();
    const QString ownUpgradeCode = props.value(QStringLiteral("UpgradeCode"));
    const QVector<Record> rows = db.tableExists(QStringLiteral("Upgrade"))
                                     ? db.select(QStringLiteral("SELECT `UpgradeCode`, `VersionMin`, `VersionMax`, "
                                                                "`Language`, `Attributes`, `ActionProperty` FROM `Upgrade`"))
                                     : QVector<Record>();
    const bool removesExisting = sequenceRuns(model, props, "RemoveExistingProducts");
    for (const QString& code : installedProductCodes(reg)) {
        if (code == self)
            continue;
        const std::optional<InstalledProduct> product = readInstalledProduct(reg, code);
        if (!product || product->upgradeCode.isEmpty())
            continue;
        for (const Record& row : rows) {
            if (row.text(1).compare(product->upgradeCode, Qt::CaseInsensitive) != 0 || !inRange(product->version, row))
                continue;
            const QString property = row.text(6);
            QString found = props.value(property);
            if (!found.split(QLatin1Char(';'), Qt::SkipEmptyParts).contains(code))
                found += (found.isEmpty() ? QString() : QStringLiteral(";")) + code;
            props.insert(property, found);
            if (!(row.integer(5).value_or(0) & OnlyDetect) && removesExisting && !related.replaced.contains(code))
                related.replaced.append(code);
        }
        if (!related.replaced.contains(code) && related.newer.isEmpty() && !ownUpgradeCode.isEmpty()
            && product->upgradeCode.compare(ownUpgradeCode, Qt::CaseInsensitive) == 0
            && versionOf(product->version) > versionOf(props.value(QStringLiteral("ProductVersion"))))
            related.newer = QStringLiteral("A newer version of the product is installed (%1 %2): the installer package "
                                           "(version %3) does not install over it.")
                                .arg(product->productName, product->version,
                                     props.value(QStringLiteral("ProductVersion")));
    }
}

} // namespace

std::optional<QString> runLaunchChecks(registry::Registry& reg, Database& db, const PackageModel& model,
                                       QMap<QString, QString>& props,
                                       const std::function<QString(const QString&)>& format, RelatedProducts& related)
{
    if (sequenceRuns(model, props, "FindRelatedProducts"))
        findRelatedProducts(reg, db, model, props, related);
    if (sequenceRuns(model, props, "AppSearch"))
        runAppSearch(reg, db, props, format);
    if (!sequenceRuns(model, props, "LaunchConditions") || !db.tableExists(QStringLiteral("LaunchCondition")))
        return std::nullopt;
    for (const Record& r : db.select(QStringLiteral("SELECT `Condition`, `Description` FROM `LaunchCondition`"))) {
        const std::optional<bool> met = evaluateCondition(r.text(1), props);
        if (!met)
            return QStringLiteral("The launch condition %1 of the installer package cannot be read.").arg(r.text(1));
        if (!*met)
            return format(r.text(2));
    }
    return std::nullopt;
}

} // namespace tarn::installer
