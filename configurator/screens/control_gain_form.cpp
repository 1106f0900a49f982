/*
 * Lays out the Control Gain page with the stability range box on top and a row of three groups
 * below it: AVR/FCR, VAR/PF and OEL. Each group holds titled frames, and boxes are added to them
 * by their box table index. The second argument of AddFrame numbers the frame, which is separate
 * from the box index, so box 7 goes into frame 5 ahead of box 6 in frame 4. The alarm lamp is
 * added last, below a stretch.
 */
#include "configurator/screens/control_gain_form.h"

#include <QGroupBox>
#include <QLayout>

namespace tarn::screens {

ControlGainForm::ControlGainForm(QWidget* parent) : ScreenForm(QStringLiteral("Control Gain"), parent)
{
    setObjectName(QStringLiteral("ORVA02"));
    QWidget* page = AddTab(QStringLiteral("Control Gain"));
    const QString inner = QStringLiteral("fraGains");
    const QString groups = QStringLiteral("fraControlGain");

    AddBox(0, AddFrame(inner, 9, QStringLiteral("Stability Range"), page));
    QWidget* columns = Row(page);

    QGroupBox* avr = AddFrame(groups, 0, QStringLiteral("AVR/FCR"), columns);
    AddBox(1, AddFrame(inner, 0, QStringLiteral("Proportional Gain KP"), avr));
    AddBox(2, AddFrame(inner, 1, QStringLiteral("Integral Gain KI"), avr));
    // A horizontal frame, so KD (box 3) and TD (box 12) sit side by side.
    QGroupBox* derivative = AddFrame(inner, 2, QStringLiteral(" Derivative Gain KD"), avr, Qt::Horizontal);
    AddBox(3, derivative);
    AddBox(12, derivative);
    // One horizontal frame puts the AVR loop gain (box 4) left and the FCR one (box 5) right, as
    // the arrows in its title show.
    QGroupBox* avrLoop = AddFrame(inner, 3, QStringLiteral("AVR <= Loop Gain Kg =>FCR"), avr, Qt::Horizontal);
    AddBox(4, avrLoop);
    AddBox(5, avrLoop);

    QGroupBox* varPf = AddFrame(groups, 1, QStringLiteral("VAR/PF"), columns);
    AddBox(7, AddFrame(inner, 5, QStringLiteral("VAR Integral Gain KI"), varPf));
    AddBox(6, AddFrame(inner, 4, QStringLiteral("PF Integral Gain KI"), varPf));
    QGroupBox* varLoop = AddFrame(inner, 6, QStringLiteral(" VAR <= Loop Gain Kg =>PF"), varPf, Qt::Horizontal);
    AddBox(8, varLoop);
    AddBox(9, varLoop);

    QGroupBox* oel = AddFrame(groups, 2, QStringLiteral("OEL"), columns);
    AddBox(10, AddFrame(inner, 7, QStringLiteral("Integral Gain KI"), oel));
    AddBox(11, AddFrame(inner, 8, QStringLiteral("Loop Gain Kg"), oel));
    // The casts rely on AddFrame and AddTab giving these widgets a QVBoxLayout, and the stretch
    // keeps each group's frames at its top.
    for (QGroupBox* group : {avr, varPf, oel})
        static_cast<QVBoxLayout*>(group->layout())->addStretch();

    static_cast<QVBoxLayout*>(page->layout())->addStretch();
    MakeAlarmLamp(page);
}

} // namespace tarn::screens
