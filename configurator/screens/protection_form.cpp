#include "configurator/screens/protection_form.h"

#include <QFont>
#include <QGroupBox>
#include <QLayout>
#include <QRadioButton>

namespace tarn::screens {

ProtectionForm::ProtectionForm(QWidget* parent) : ScreenForm(QStringLiteral("Protection Settings"), parent)
{
    setObjectName(QStringLiteral("ORVA04"));
    QWidget* page = AddTab(QStringLiteral("Protection"));
    new QVBoxLayout(page);
    QWidget* columns = Row(page);
    QWidget* left = Column(columns);
    QWidget* right = Column(columns);
    const QString groups = QStringLiteral("fraProtectLimiter");
    const QString inner = QStringLiteral("fraProtections");
    const auto group = [&](int index, const QString& caption, QWidget* parent) {
        QGroupBox* frame = AddFrame(groups, index, caption, parent);
        frame->setFont(QFont(QStringLiteral("Times New Roman")));
        return frame;
    };
    const auto shutdownPair = [&](const QString& pair, QWidget* frame) {
        AddOption(pair, 1, QStringLiteral("Enable"), frame)->setChecked(true);
        AddOption(pair, 0, QStringLiteral("Disable"), frame);
        frame->setVisible(false);
    };

    QGroupBox* oel = group(0, QStringLiteral("OEL"), left);
    AddBox(11, AddFrame(inner, 1, QStringLiteral("Current Level (A)"), oel));
    AddBox(12, AddFrame(inner, 2, QStringLiteral("Alarm Time Delay (sec)"), oel));
    shutdownPair(QStringLiteral("opOELShutdown"), AddFrame(inner, 0, QStringLiteral("Hardware Shutdown"), oel));

    QGroupBox* fov = group(1, QStringLiteral("Field Overvoltage"), left);
    AddBox(13, AddFrame(inner, 3, QStringLiteral("Voltage Level (Vdc)"), fov));
    shutdownPair(QStringLiteral("opFOVShutdown"), AddFrame(inner, 5, QStringLiteral("Hardware Shutdown"), fov));

    QGroupBox* gov = group(3, QStringLiteral("Generator Overvoltage"), right);
    AddBox(14, AddFrame(inner, 9, QStringLiteral("Voltage Level (%)"), gov));
    shutdownPair(QStringLiteral("opGenOverVoltage"), AddFrame(inner, 8, QStringLiteral("Hardware Shutdown"), gov));

    QGroupBox* los = group(2, QStringLiteral("Loss Of Sensing Voltage"), right);
    AddBox(15, AddFrame(inner, 4, QStringLiteral("Time Delay (sec)"), los));
    QGroupBox* losOption = AddFrame(inner, 6, QStringLiteral("LOS Option"), los);
    AddOption(QStringLiteral("opTransferFCR"), 0, QStringLiteral("Transfer To FCR"), losOption)->setChecked(true);
    AddOption(QStringLiteral("opTransferFCR"), 1, QStringLiteral("Shutdown Regulator"), losOption);
    shutdownPair(QStringLiteral("opLOSShutdown"), AddFrame(inner, 7, QStringLiteral("Hardware Shutdown"), los));

    static_cast<QVBoxLayout*>(left->layout())->addStretch();
    static_cast<QVBoxLayout*>(right->layout())->addStretch();
    MakeAlarmLamp(page);
}

} // namespace tarn::screens
