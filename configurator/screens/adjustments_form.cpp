/*
 * Builds the Setting Adjustments form on three tabs: Setpoint, Startup and Engine Unloading. Each
 * setting group is registered as a "fraSettings" frame by index. Each value box sits in its own
 * "fraSetpoint" frame inside a group. The controller enables, disables and hides these frames and
 * boxes through those indices, so the numbers here must match its rules. Each tab ends with its
 * own alarm lamp.
 */
#include "configurator/screens/adjustments_form.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>

namespace tarn::screens {

AdjustmentsForm::AdjustmentsForm(QWidget* parent) : ScreenForm(QStringLiteral("Setting Adjustments"), parent)
{
    setObjectName(QStringLiteral("ORVA01"));
    const QString groups = QStringLiteral("fraSettings");
    const QString values = QStringLiteral("fraSetpoint");
    const auto group = [&](int index, const QString& caption, QWidget* parent) {
        return AddFrame(groups, index, caption, parent);
    };
    const auto value = [&](int frame, int box, const QString& caption, QWidget* parent) {
        // The frame index and the box index are passed separately because they do not always
        // match.
        AddBox(box, AddFrame(values, frame, caption, parent));
    };
    const auto page = [&](const QString& caption) { return AddTab(caption); };

    QWidget* setpoints = page(QStringLiteral("Setpoint"));
    QWidget* grid = Row(setpoints);
    QWidget* left = Column(grid);
    QWidget* right = Column(grid);
    value(0, 0, QStringLiteral("AVR Setpoint (V)"), group(0, QStringLiteral("Automatic Voltage Regulator (AVR)"), left));
    value(1, 1, QStringLiteral("FCR Setpoint (A)"), group(1, QStringLiteral("Field Current Regulator (FCR)"), left));
    value(4, 4, QStringLiteral("Band Setting (%)"), group(4, QStringLiteral("Fine Voltage Adjustment"), left));
    QGroupBox* var = group(2, QStringLiteral("Reactive Power Control (VAR)"), right);
    value(2, 2, QStringLiteral("VAR Setpoint (% of rated)"), var);
    // The caption has 17 spaces between its two halves and 3 after; it is registered as frame 0 of
    // "Label1" so the controller can enable it together with the VAR group.
    auto* label1 = new QLabel(QStringLiteral("Overexcited (+)") + QString(17, u' ') + QStringLiteral("Underexcited (-)") +
                                  QString(3, u' '),
                              var);
    var->layout()->addWidget(label1);
    RegisterFrame(QStringLiteral("Label1"), 0, label1);
    QGroupBox* pf = group(3, QStringLiteral("Power Factor Control (PF)"), right);
    value(3, 3, QStringLiteral("PF Setpoint"), pf);
    auto* label2 =
        new QLabel(QStringLiteral("Lagging (+)") + QString(17, u' ') + QStringLiteral("Leading (-)") + QString(3, u' '), pf);
    pf->layout()->addWidget(label2);
    RegisterFrame(QStringLiteral("Label2"), 0, label2);
    value(5, 5, QStringLiteral("Setpoint (%)"), group(5, QStringLiteral("Droop"), right));
    MakeAlarmLamp(setpoints);

    QWidget* startup = page(QStringLiteral("Startup"));
    value(6, 6, QStringLiteral("Gen Soft Start Time (sec)"), group(6, QStringLiteral("Startup Control"), startup));
    QGroupBox* matching = group(7, QStringLiteral("Voltage Matching"), startup);
    value(7, 7, QStringLiteral("Speed (sec)"), matching);
    // Hidden from the start; ApplyModelLayout shows it again for units that are not model A.
    matching->setVisible(false);
    QGroupBox* underfrequency = group(8, QStringLiteral("Underfrequency Setting"), startup);
    value(8, 8, QStringLiteral("Corner Frequency (Hz)"), underfrequency);
    value(9, 9, QStringLiteral("Slope (Volts/Hz)"), underfrequency);
    // The cast relies on the tab page's layout being a QVBoxLayout; the stretch keeps the groups
    // at the top.
    static_cast<QVBoxLayout*>(startup->layout())->addStretch();
    MakeAlarmLamp(startup);

    QWidget* unloading = page(QStringLiteral("Engine Unloading"));
    QGroupBox* activation = group(9, QStringLiteral("Unloading Activation"), unloading);
    value(10, 10, QStringLiteral("Frequency (Hz)"), activation);
    value(11, 11, QStringLiteral("Rate (Hz/25msec)"), activation);
    QGroupBox* droop = group(10, QStringLiteral("Unloading Droop"), unloading);
    // The droop pair is crossed: frame 13 holds box 12 (percentage) and frame 12 holds box 13
    // (time), so frame and box numbers must not be mixed up here.
    value(13, 12, QStringLiteral("Percentage (%)"), droop);
    value(12, 13, QStringLiteral("Time (sec)"), droop);
    static_cast<QVBoxLayout*>(unloading->layout())->addStretch();
    MakeAlarmLamp(unloading);
}

} // namespace tarn::screens
