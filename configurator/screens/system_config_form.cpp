/*
 * Builds the System Configuration form's single tab. A left column holds six titled frames with
 * boxes 0 to 5; a right column holds the three option pairs and the two version texts. The
 * controller reaches each control only through the names and indices given here, so an index
 * changed here must also change in the controller.
 */
#include "configurator/screens/system_config_form.h"

#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QRadioButton>

namespace tarn::screens {

SystemConfigForm::SystemConfigForm(QWidget* parent) : ScreenForm(QStringLiteral("System Configuration"), parent)
{
    // Matches SystemConfigController::Name.
    setObjectName(QStringLiteral("ORVA00"));
    QWidget* page = AddTab(QStringLiteral("System Settings"));
    QWidget* columns = Row(page);
    QWidget* left = Column(columns);
    QWidget* right = Column(columns);
    const QString frames = QStringLiteral("fraSystemConfig1");

    // Frame indices don't follow box numbers. Frame 6 holds box 2 (Bus PT) and is the one the
    // controller hides for model A; the kVAR box sits in frame 3 at the bottom.
    AddBox(0, AddFrame(frames, 4, QStringLiteral("Generator PT Ratio"), left));
    AddBox(1, AddFrame(frames, 5, QStringLiteral("Generator CT Ratio"), left));
    AddBox(2, AddFrame(frames, 6, QStringLiteral("Bus PT Ratio"), left));
    AddBox(3, AddFrame(frames, 7, QStringLiteral("Regulator Sensing Voltage (V)"), left));
    AddBox(4, AddFrame(frames, 8, QStringLiteral("Regulator Sensing Current (A)"), left));
    AddBox(5, AddFrame(frames, 3, QStringLiteral("Rated KVAR Value"), left));

    // The stretch keeps the frames packed at the top of the column.
    static_cast<QVBoxLayout*>(left->layout())->addStretch();

    QGroupBox* phase = AddFrame(frames, 0, QStringLiteral("Sensing Voltage"), right, Qt::Horizontal);
    // Button 0 of each pair starts checked. The controller selects button 1 for a stored 1, so
    // Three Phase, 50 Hz and OEL each stand for 1.
    AddOption(QStringLiteral("opPhase"), 0, QStringLiteral("Single Phase"), phase)->setChecked(true);
    AddOption(QStringLiteral("opPhase"), 1, QStringLiteral("Three Phase"), phase);
    QGroupBox* frequency = AddFrame(frames, 1, QStringLiteral("Generator Frequency"), right, Qt::Horizontal);
    AddOption(QStringLiteral("opGenFrequency"), 0, QStringLiteral("60 Hz"), frequency)->setChecked(true);
    AddOption(QStringLiteral("opGenFrequency"), 1, QStringLiteral("50 Hz"), frequency);
    QGroupBox* limiter = AddFrame(frames, 2, QStringLiteral("Limiter Mode"), right, Qt::Horizontal);
    AddOption(QStringLiteral("opLimiter"), 0, QStringLiteral("None"), limiter)->setChecked(true);
    AddOption(QStringLiteral("opLimiter"), 1, QStringLiteral("OEL"), limiter);

    QGroupBox* versions = AddFrame(QStringLiteral("fraVersion"), 0, QStringLiteral("Version Numbers"), right);
    versions->layout()->addWidget(new QLabel(QStringLiteral("PC Windows Software"), versions));
    // Read-only: the controller writes the build version into index 0 and the unit's version into
    // index 1.
    AddControl(QStringLiteral("txtVersion"), 0, versions)->setReadOnly(true);
    versions->layout()->addWidget(new QLabel(QStringLiteral("TarnQ750"), versions));
    AddControl(QStringLiteral("txtVersion"), 1, versions)->setReadOnly(true);
    static_cast<QVBoxLayout*>(right->layout())->addStretch();

    MakeAlarmLamp(page);
}

} // namespace tarn::screens
