#pragma once
// "Upgrade File List": the items of the last upgrade file read.
#include "loader/upgrade_file.h"

#include <QDialog>

class QTreeWidget;

namespace tarn::loader {

class frmUpgradeDisplay : public QDialog {
    Q_OBJECT
public:
    frmUpgradeDisplay(const QList<UpgradeItem>& items, QWidget* mainWindow);

    QTreeWidget* lstUpgradeItems = nullptr;
};

} // namespace tarn::loader
