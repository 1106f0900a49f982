/*
 * Builds a dialog that shows upgrade items as a flat list, one row per item with its serial, model
 * and new style numbers, and an OK button that accepts the dialog. Column widths and the dialog
 * width are given in twips and turned into pixels with the widget's logical horizontal DPI, so the
 * layout scales with the screen.
 */
#include "loader/upgrade_display.h"

#include "loader/center_form.h"
#include "platform/ui/form_style.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tarn::loader {
namespace {

// Column widths as the list was laid out, in twips (1440 per inch).
constexpr int kColumnTwips[] = {1500, 2000, 2000};

int twipsToPixels(int twips, const QWidget* widget)
{
    // Integer division truncates: at 96 DPI, 1500 twips gives 1500*96/1440 = 100 pixels.
    return twips * widget->logicalDpiX() / 1440;
}

} // namespace

frmUpgradeDisplay::frmUpgradeDisplay(const QList<UpgradeItem>& items, QWidget* mainWindow)
    : QDialog(mainWindow)
{
    setWindowTitle(QStringLiteral("Upgrade File List"));
    tarn::ui::UseFormFont(*this);
    lstUpgradeItems = new QTreeWidget;
    // Without root decoration the top-level rows get no expand indent, so the list reads as a
    // plain table.
    lstUpgradeItems->setRootIsDecorated(false);
    lstUpgradeItems->setHeaderLabels({QStringLiteral("Serial Number"), QStringLiteral("Model #"),
                                      QStringLiteral("New Style #")});
    for (int column = 0; column < 3; ++column)
        lstUpgradeItems->setColumnWidth(column, twipsToPixels(kColumnTwips[column], this));
    for (const UpgradeItem& item : items)
        lstUpgradeItems->addTopLevelItem(
            new QTreeWidgetItem(QStringList{item.SerialNumber, item.ModelNumber, item.NewStyleNumber}));

    auto* cmdOK = new QPushButton(QStringLiteral("OK"));
    // As the default button, OK is pressed by Enter.
    cmdOK->setDefault(true);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lstUpgradeItems);
    layout->addLayout(buttons);
    // The width is the three column widths plus 600 twips of margin, about 406 pixels at 96 DPI;
    // the height is a fixed 300 pixels.
    resize(twipsToPixels(1500 + 2000 + 2000 + 600, this), 300);
    CenterForm(this, mainWindow);
}

} // namespace tarn::loader
