/*
 * Builds the modal window that explains out-of-range calibration values. The caption and the text
 * lines are static, so callers can read them without making a window. The constructor lays the
 * lines out as one label each, in a single vertical column.
 */
#include "configurator/link/files/settings_error_window.h"
#include "platform/ui/form_style.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tarn::link {

QString SettingsErrorWindow::Caption()
{
    return QStringLiteral("Error Uploading Firmware");
}

QStringList SettingsErrorWindow::TextLines()
{
    return {
        QStringLiteral("There was an error while upgrading the firmware. Some settings of the "),
        QStringLiteral("unit cannot be restored as they are corrupted. The unit has to be sent "),
        QStringLiteral("to factory. For information, please contact:"),
        QStringLiteral("Tallis Regulators, Customer Service"),
        QStringLiteral("Tallis Works"),
        QStringLiteral("Phone and fax: see the label on the unit"),
        QStringLiteral("Web: the support pages of your supplier"),
    };
}

SettingsErrorWindow::SettingsErrorWindow(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Caption());
    tarn::ui::UseFormFont(*this);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    const QStringList lines = TextLines();
    for (int i = 0; i < lines.size(); ++i) {
        auto* label = new QLabel(lines[i], this);
        // Each label is named by its place, lblLine0 to lblLine6 for the seven lines, so a given
        // line can be found by name.
        label->setObjectName(QStringLiteral("lblLine%1").arg(i));
        layout->addWidget(label);
        // A gap of 8 pixels after the third line sets the explanation apart from the contact lines
        // below it.
        if (i == 2)
            layout->addSpacing(8);
    }
}

} // namespace tarn::link
