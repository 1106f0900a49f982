/*
 * Builds the Protection Settings form as one tab split into two columns of captioned group frames.
 * Each group holds numeric boxes from 11 to 15 and a horizontal Enable/Disable shutdown pair that
 * starts hidden. The outer groups are registered under one frame-array name and the inner frames
 * under another, so the controller finds any of them by that name and an index. Each option pair
 * starts with one button checked, so a read of the selected option has an answer before any
 * refresh.
 */
#include "configurator/screens/protection_form.h"

#include <QGroupBox>
#include <QLayout>
#include <QRadioButton>

namespace tarn::screens {

ProtectionForm::ProtectionForm(QWidget* parent) : ScreenForm(QStringLiteral("Protection Settings"), parent)
{
    setObjectName(QStringLiteral("ORVA04"));
    QWidget* page = AddTab(QStringLiteral("Protection"));
    QWidget* columns = Row(page);
    QWidget* left = Column(columns);
    QWidget* right = Column(columns);
    const QString groups = QStringLiteral("fraProtectLimiter");
    const QString inner = QStringLiteral("fraProtections");
    // The group indices do not follow build order: Generator Overvoltage takes 3 and Loss Of
    // Sensing takes 2, and lookups go by index.
    const auto group = [&](int index, const QString& caption, QWidget* parent) {
        return AddFrame(groups, index, caption, parent);
    };
    // Enable is index 1 and starts checked, Disable is index 0; the frame stays hidden until the
    // controller shows it.
    const auto shutdownPair = [&](const QString& pair, int index, QWidget* parent) {
        QGroupBox* frame = AddFrame(inner, index, QStringLiteral("Hardware Shutdown"), parent, Qt::Horizontal);
        AddOption(pair, 1, QStringLiteral("Enable"), frame)->setChecked(true);
        AddOption(pair, 0, QStringLiteral("Disable"), frame);
        frame->setVisible(false);
    };

    QGroupBox* oel = group(0, QStringLiteral("OEL"), left);
    AddBox(11, AddFrame(inner, 1, QStringLiteral("Current Level (A)"), oel));
    AddBox(12, AddFrame(inner, 2, QStringLiteral("Alarm Time Delay (sec)"), oel));
    shutdownPair(QStringLiteral("opOELShutdown"), 0, oel);

    QGroupBox* fov = group(1, QStringLiteral("Field Overvoltage"), left);
    AddBox(13, AddFrame(inner, 3, QStringLiteral("Voltage Level (Vdc)"), fov));
    shutdownPair(QStringLiteral("opFOVShutdown"), 5, fov);

    QGroupBox* gov = group(3, QStringLiteral("Generator Overvoltage"), right);
    AddBox(14, AddFrame(inner, 9, QStringLiteral("Voltage Level (%)"), gov));
    shutdownPair(QStringLiteral("opGenOverVoltage"), 8, gov);

    QGroupBox* los = group(2, QStringLiteral("Loss Of Sensing Voltage"), right);
    AddBox(15, AddFrame(inner, 4, QStringLiteral("Time Delay (sec)"), los));
    // Index 0, captioned Transfer To FCR, starts checked; index 1 is Shutdown Regulator.
    QGroupBox* losOption = AddFrame(inner, 6, QStringLiteral("LOS Option"), los, Qt::Horizontal);
    AddOption(QStringLiteral("opTransferFCR"), 0, QStringLiteral("Transfer To FCR"), losOption)->setChecked(true);
    AddOption(QStringLiteral("opTransferFCR"), 1, QStringLiteral("Shutdown Regulator"), losOption);
    shutdownPair(QStringLiteral("opLOSShutdown"), 7, los);

    // The casts hold because Column gave each column a QVBoxLayout; the stretch keeps the groups
    // packed at the top.
    static_cast<QVBoxLayout*>(left->layout())->addStretch();
    static_cast<QVBoxLayout*>(right->layout())->addStretch();
    MakeAlarmLamp(page);
}

} // namespace tarn::screens
