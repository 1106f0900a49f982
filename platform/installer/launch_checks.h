// What a package checks before it installs anything: the related products it finds by
// their upgrade code (FindRelatedProducts, setting each row's action property; a major
// upgrade removes those found when the sequence runs RemoveExistingProducts) and its
// launch conditions (LaunchConditions), each at its row of the sequence.
#pragma once

#include "platform/installer/install_condition.h"
#include "platform/installer/msi_database.h"
#include "platform/registry/registry.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>
#include <optional>

namespace tarn::installer {

// What FindRelatedProducts found among the installed products: each product one of
// the package's Upgrade rows finds, and each newer product of the package's own
// upgrade code.
struct RelatedFound {
    QString code;
    bool removable = false; // a row that is not "only detect" finds it
    QString newerThanPackage; // why the package does not install over it; "" when it is not newer
};

// What the run does with the related products once the sequence has decided.
struct RelatedProducts {
    QStringList replaced; // product codes the installation removes (a major upgrade)
    QString newer;        // why the package is older than an installed product it keeps; "" when not
};

// FindRelatedProducts: each Upgrade row's action property gets the installed products
// it finds.
QVector<RelatedFound> findRelatedProducts(registry::Registry& reg, Database& db, QMap<QString, QString>& props);

// The products found that the run replaces, when the sequence runs
// RemoveExistingProducts, and the newer one it refuses to install over.
RelatedProducts relatedProductsOf(const QVector<RelatedFound>& found, bool removesExisting);

// LaunchConditions: the message of the first launch condition that does not hold;
// nullopt when all hold.
std::optional<QString> refusalOfLaunchConditions(Database& db, const QMap<QString, QString>& props,
                                                 const InstallStates& states,
                                                 const std::function<QString(const QString&)>& format);

} // namespace tarn::installer
