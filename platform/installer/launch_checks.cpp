/*
 * Checks a package makes before it installs anything: which installed products its Upgrade table
 * matches, and whether its launch conditions hold. findRelatedProducts tests each installed
 * product against every Upgrade row by upgrade code and version range, adds it to the row's action
 * property, and marks it removable or newer. Once the sequence shows whether existing products are
 * removed, relatedProductsOf sorts those findings. refusalOfLaunchConditions stops at the first
 * condition that fails.
 */
#include "platform/installer/launch_checks.h"

#include "platform/installer/install_condition.h"
#include "platform/installer/product_store.h"

#include <array>

namespace tarn::installer {

namespace {

// Bits of an Upgrade row's Attributes field (field 5) that this file tests.
constexpr int OnlyDetect = 0x2, MinInclusive = 0x100, MaxInclusive = 0x200;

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
    // An empty bound does not limit. A version equal to a bound passes only when that bound's
    // inclusive bit is set: 2.0.0 against VersionMin "2.0" passes with Attributes 0x100 and fails
    // with 0.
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

} // namespace

// A product that a row would remove (not "only detect") is to be replaced when the
// sequence removes existing products; a newer product of the package's own upgrade code
// that no row removes is noted, so that the older package is refused over it.
QVector<RelatedFound> findRelatedProducts(registry::Registry& reg, Database& db, QMap<QString, QString>& props)
{
    QVector<RelatedFound> found;
    // Upper-cased, so the package's own product code is skipped among the installed ones; that
    // comparison is exact.
    const QString self = props.value(QStringLiteral("ProductCode")).toUpper();
    const QString ownUpgradeCode = props.value(QStringLiteral("UpgradeCode"));
    const QVector<Record> rows = db.tableExists(QStringLiteral("Upgrade"))
                                     ? db.select(QStringLiteral("SELECT `UpgradeCode`, `VersionMin`, `VersionMax`, "
                                                                "`Language`, `Attributes`, `ActionProperty` FROM `Upgrade`"))
                                     : QVector<Record>();
    for (const QString& code : installedProductCodes(reg)) {
        if (code == self)
            continue;
        const std::optional<InstalledProduct> product = readInstalledProduct(reg, code);
        // A product without an upgrade code can match neither a row nor the package's own upgrade
        // code, so it is never reported.
        if (!product || product->upgradeCode.isEmpty())
            continue;
        RelatedFound related{code, false, QString()};
        bool matched = false;
        for (const Record& row : rows) {
            if (row.text(1).compare(product->upgradeCode, Qt::CaseInsensitive) != 0 || !inRange(product->version, row))
                continue;
            matched = true;
            const QString property = row.text(6);
            QString value = props.value(property);
            // The code joins the property's semicolon list only once: value "{A}" with code "{B}"
            // becomes "{A};{B}", and another row finding {B} leaves it as it is.
            if (!value.split(QLatin1Char(';'), Qt::SkipEmptyParts).contains(code))
                value += (value.isEmpty() ? QString() : QStringLiteral(";")) + code;
            props.insert(property, value);
            // One matching row without OnlyDetect is enough to make the product removable, even if
            // other rows only detect it.
            if (!(row.integer(5).value_or(0) & OnlyDetect))
                related.removable = true;
        }
        // This test does not depend on the rows: a product with the package's own upgrade code and
        // a version above ProductVersion is reported as newer, even when no row matches it.
        if (!ownUpgradeCode.isEmpty() && product->upgradeCode.compare(ownUpgradeCode, Qt::CaseInsensitive) == 0
            && versionOf(product->version) > versionOf(props.value(QStringLiteral("ProductVersion")))) {
            matched = true;
            related.newerThanPackage =
                QStringLiteral("A newer version of the product is installed (%1 %2): the installer package "
                               "(version %3) does not install over it.")
                    .arg(product->productName, product->version, props.value(QStringLiteral("ProductVersion")));
        }
        if (matched)
            found.append(related);
    }
    return found;
}

RelatedProducts relatedProductsOf(const QVector<RelatedFound>& found, bool removesExisting)
{
    RelatedProducts related;
    for (const RelatedFound& product : found) {
        // A replaced product is never the reason for a refusal, even when it is newer. newer keeps
        // the first non-empty reason among the products that are not replaced.
        if (product.removable && removesExisting)
            related.replaced.append(product.code);
        else if (related.newer.isEmpty())
            related.newer = product.newerThanPackage;
    }
    return related;
}

std::optional<QString> refusalOfLaunchConditions(Database& db, const QMap<QString, QString>& props,
                                                 const InstallStates& states,
                                                 const std::function<QString(const QString&)>& format)
{
    if (!db.tableExists(QStringLiteral("LaunchCondition")))
        return std::nullopt;
    for (const Record& r : db.select(QStringLiteral("SELECT `Condition`, `Description` FROM `LaunchCondition`"))) {
        // Every condition was read before the run began (package_conditions.h).
        if (!evaluateCondition(r.text(1), props, &states).value_or(false))
            return format(r.text(2));
    }
    return std::nullopt;
}

} // namespace tarn::installer
