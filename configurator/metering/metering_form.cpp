/*
 * Builds the Metering screen: a column of value frames and a tab widget with the Operation and
 * Alarm/Status tabs, and implements the view its controller drives. The form files every label,
 * lamp, frame and box in a map or array under the index the controller uses. The setters look
 * widgets up there, and the map-based setters ignore indices that have no widget. User events are
 * forwarded to controller_: tab clicks, the FCR/AVR button, the option buttons, Lower/Raise and
 * the setpoint boxes' events. controller_ is built in the initializer list, before the
 * constructor's body creates any widget.
 */
#include "configurator/metering/metering_form.h"

#include "configurator/metering/lamp.h"
#include "configurator/metering/metering_loop.h"
#include "configurator/metering/value_label.h"
#include "platform/ui/form_style.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarn::metering {

namespace {

// One frame of the value column: its key in valueFrames_, its caption, and pairs of a value-label
// index and a quantity caption. An empty quantity caption adds no caption label.
struct ValueGroup {
    int frame;
    const char* caption;
    std::vector<std::pair<int, const char*>> labels; // value label, quantity label
};

// Built once, on first use. Label indices 0 to 14 run in order across the twelve frames; only
// frame 0 holds more than one.
const std::vector<ValueGroup>& ValueGroups()
{
    static const std::vector<ValueGroup> frames{
        {0, "Gen Voltage (V)", {{0, "Vab"}, {1, "Vcb"}, {2, "Vca"}, {3, "Vavg"}}},
        {1, "Gen Current (A)", {{4, "Ib"}}},
        {2, "Gen Frequency (Hz)", {{5, "Freq"}}},
        {3, "Field Voltage (V)", {{6, "Vfd"}}},
        {4, "Field Current (A)", {{7, "Ifd"}}},
        {5, "Phase Angle (Degree)", {{8, "VI"}}},
        {6, "Bus Voltage (V)", {{9, "Vbus"}}},
        {7, "Aux DC Input (V)", {{10, "Vacc"}}},
        {8, "Apparent Power (VA)", {{11, ""}}},
        {9, "Real Power (W)", {{12, ""}}},
        {10, "Reactive Power (Var)", {{13, ""}}},
        {11, "Power Factor", {{14, ""}}},
    };
    return frames;
}

// BusVoltageFrame and AuxInputFrame share one grid cell; ApplyVariantLayout decides which of them
// shows.
constexpr int BusVoltageFrame = 6;
constexpr int AuxInputFrame = 7;
// The signal row of the "VM switch open" lamp, hidden in the -A variant.
constexpr int VmLampIndex = 14;

// Sets both Base and Window. Base colours edit boxes; Window colours widgets that fill their own
// background, which needs autoFillBackground to show.
void SetBase(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, colour);
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
}

QLabel* Caption(const QString& text, QWidget* parent)
{
    return new QLabel(text, parent);
}


} // namespace

MeteringForm::MeteringForm(MeteringContext context, tarn::screens::EditingState& editing, QWidget* parent)
    : QWidget(parent), controller_(context, editing, *this)
{
    setObjectName(MeteringScreenName);
    setWindowTitle(QStringLiteral("Metering, Operation and Alarms"));
    tarn::ui::UseFormFont(*this);
    auto* layout = tarn::ui::CompactLayout<QHBoxLayout>(this, tarn::ui::FormMargins);
    layout->addWidget(BuildValues());
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabMetering"));
    tabs_->addTab(BuildOperationTab(), QStringLiteral("Operation"));
    tabs_->addTab(BuildAlarmTab(), QStringLiteral("Alarm/Status"));
    // Stretch 1: the tab widget takes any spare width.
    layout->addWidget(tabs_, 1);
    // tabBarClicked gives -1 for a click on no tab, which is dropped. It fires on the click
    // itself, even when the tab is already current.
    connect(tabs_, &QTabWidget::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            controller_.TabClicked(index);
    });
}

MeteringForm::~MeteringForm() = default;

QWidget* MeteringForm::BuildValues()
{
    auto* column = new QWidget(this);
    auto* grid = tarn::ui::CompactLayout<QGridLayout>(column, tarn::ui::NoMargins);
    // place counts grid cells two to a row: cell n sits at row n / 2, column n % 2.
    int place = 0;
    for (const ValueGroup& f : ValueGroups()) {
        auto* frame = new QGroupBox(QString::fromLatin1(f.caption), column);
        frame->setObjectName(QStringLiteral("frmLabelOp_%1").arg(f.frame));
        auto* frameLayout = tarn::ui::CompactLayout<QGridLayout>(frame);
        int line = 0;
        for (const auto& [label, quantity] : f.labels) {
            if (*quantity)
                frameLayout->addWidget(Caption(QString::fromLatin1(quantity), frame), line, 0);
            QLabel* value = MakeValueLabel(QStringLiteral("lblSystems_%1").arg(label), frame);
            frameLayout->addWidget(value, line++, 1, Qt::AlignRight);
            // SetValueLabel finds the label in valueLabels_ under this index.
            valueLabels_[label] = value;
        }
        valueFrames_[f.frame] = frame;
        // The generator voltage's four lines stand beside current and frequency; the
        // Bus Voltage frame and the -A variant's input share one place.
        if (f.frame == 0) {
            // Frame 0 spans rows 0 and 1 of column 0. place 1 puts frame 1 at (0,1), then jumps to
            // 3, so frame 2 lands at (1,1). Frames 3 to 5 take places 4 to 6.
            grid->addWidget(frame, 0, 0, 2, 1);
            place = 1;
        } else {
            grid->addWidget(frame, place / 2, place % 2);
            // The bus frame takes place 7 without advancing it, so the aux frame lands in the same
            // cell (3,1). Frames 8 to 11 then take places 8 to 11.
            if (f.frame != BusVoltageFrame)
                place += place == 1 ? 2 : 1;
        }
    }
    // An empty stretching row after the last frame keeps the frames at the top.
    grid->setRowStretch(grid->rowCount(), 1);
    // The values take no more room than they need: the tabs beside them take the rest.
    column->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    // The -A variant's input shows only once its layout has been applied.
    valueFrames_[AuxInputFrame]->setVisible(false);
    return column;
}

QWidget* MeteringForm::BuildOperationTab()
{
    auto* tab = new QWidget(this);
    auto* grid = tarn::ui::CompactLayout<QGridLayout>(tab, tarn::ui::PageMargins);

    auto* control = new QGroupBox(QStringLiteral("Control Mode"), tab);
    control->setObjectName(QStringLiteral("frmLabelOp_14"));
    auto* controlLayout = tarn::ui::CompactLayout<QGridLayout>(control);
    fcrAvr_ = new QPushButton(QStringLiteral("Off "), control);
    fcrAvr_->setObjectName(QStringLiteral("btnFCRAVR"));
    fcrAvr_->setCheckable(true);
    // toggled runs for clicks and for setChecked from code alike, so the text follows the checked
    // state either way.
    connect(fcrAvr_, &QPushButton::toggled, fcrAvr_,
            [this](bool on) { fcrAvr_->setText(on ? QStringLiteral("On") : QStringLiteral("Off ")); });
    // clicked comes after toggled, so the controller sees the new checked state. Checking from
    // code emits no clicked.
    connect(fcrAvr_, &QPushButton::clicked, this, [this] { controller_.FcrAvrChanged(); });
    controlLayout->addWidget(fcrAvr_, 0, 0, 2, 1);
    auto* lampsRow = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        controlLamps_[i] = new Lamp(control);
        controlLamps_[i]->setObjectName(QStringLiteral("AVRFCR_%1").arg(i));
        lampsRow->addWidget(controlLamps_[i]);
    }
    controlLayout->addLayout(lampsRow, 0, 1);
    controlLayout->addWidget(Caption(QStringLiteral("AVR        FCR"), control), 1, 1);
    grid->addWidget(control, 0, 0);

    operatingFrame_ = new QGroupBox(QStringLiteral("Operating Status"), tab);
    operatingFrame_->setObjectName(QStringLiteral("frmLabelOp_15"));
    auto* operatingLayout = tarn::ui::CompactLayout<QGridLayout>(operatingFrame_);
    // Button ids 0 to 2 follow the captions and match the indices of operatingLamps_.
    operatingGroup_ = new QButtonGroup(this);
    const char* operatingCaptions[] = {"OFF", "PF", "VAR"};
    for (int i = 0; i < 3; ++i) {
        auto* option = new QRadioButton(QString::fromLatin1(operatingCaptions[i]), operatingFrame_);
        option->setObjectName(QStringLiteral("btnVARPFOFF_%1").arg(i));
        operatingGroup_->addButton(option, i);
        operatingLamps_[i] = new Lamp(operatingFrame_);
        operatingLamps_[i]->setObjectName(QStringLiteral("OffPFVAr_%1").arg(i));
        operatingLayout->addWidget(option, 0, i);
        operatingLayout->addWidget(operatingLamps_[i], 1, i, Qt::AlignHCenter);
    }
    // idClicked comes only from clicks, not from ShowOperatingOption.
    connect(operatingGroup_, &QButtonGroup::idClicked, this,
            [this](int index) { controller_.OperatingOptionClicked(index); });
    grid->addWidget(operatingFrame_, 1, 0);

    matchingFrame_ = new QGroupBox(QStringLiteral(" Voltage Matching Status "), tab);
    matchingFrame_->setObjectName(QStringLiteral("frmLabelOpr_16"));
    auto* matchingLayout = tarn::ui::CompactLayout<QGridLayout>(matchingFrame_);
    matchingGroup_ = new QButtonGroup(this);
    const char* matchingCaptions[] = {"OFF", "ON"};
    for (int i = 0; i < 2; ++i) {
        auto* option = new QRadioButton(QString::fromLatin1(matchingCaptions[i]), matchingFrame_);
        option->setObjectName(QStringLiteral("btnVM_%1").arg(i));
        matchingGroup_->addButton(option, i);
        matchingLamps_[i] = new Lamp(matchingFrame_);
        matchingLamps_[i]->setObjectName(QStringLiteral("VoltMachOnOff_%1").arg(i));
        matchingLayout->addWidget(option, 0, i);
        matchingLayout->addWidget(matchingLamps_[i], 1, i, Qt::AlignHCenter);
    }
    connect(matchingGroup_, &QButtonGroup::idClicked, this,
            [this](int index) { controller_.VoltageMatchingClicked(index); });
    grid->addWidget(matchingFrame_, 2, 0);

    auto* fine = new QGroupBox(QStringLiteral("Fine Adjustment"), tab);
    fine->setObjectName(QStringLiteral("frmLabelOp_18"));
    auto* fineLayout = tarn::ui::CompactLayout<QHBoxLayout>(fine);
    lower_ = new QPushButton(style()->standardIcon(QStyle::SP_ArrowDown), QStringLiteral("Lower"), fine);
    lower_->setObjectName(QStringLiteral("btnLower"));
    raise_ = new QPushButton(style()->standardIcon(QStyle::SP_ArrowUp), QStringLiteral("Raise"), fine);
    raise_->setObjectName(QStringLiteral("btnRaise"));
    fineLayout->addWidget(lower_);
    fineLayout->addWidget(raise_);
    connect(lower_, &QPushButton::clicked, this, [this] { controller_.LowerClicked(); });
    connect(raise_, &QPushButton::clicked, this, [this] { controller_.RaiseClicked(); });
    grid->addWidget(fine, 3, 0);

    auto* setpoints = new QGroupBox(QStringLiteral("Setpoint"), tab);
    setpoints->setObjectName(QStringLiteral("frm4Setpoints"));
    auto* setpointLayout = tarn::ui::CompactLayout<QVBoxLayout>(setpoints);
    const char* setpointCaptions[] = {"Voltage (V)", "Current (A)", "Var (% of nom.)", "Power Factor"};
    for (int i = 0; i < 4; ++i) {
        auto* frame = new QGroupBox(QString::fromLatin1(setpointCaptions[i]), setpoints);
        frame->setObjectName(QStringLiteral("fraSystemConfig4_%1").arg(i));
        auto* frameLayout = tarn::ui::CompactLayout<QVBoxLayout>(frame);
        // Each box sends its focus, key and double-click events to this form, which passes them to
        // the controller. The box is filed in boxes_ under its number for Box, SetBoxHighlighted
        // and SetOperatingControlsEnabled.
        auto* box = new NumberBox(FirstSetpointBox + i, frame);
        box->SetEvents(this);
        box->setMaxLength(SetpointBoxOf(FirstSetpointBox + i)->maxLength);
        // Without autoFillBackground, the colour SetBase puts in Window would not be painted.
        box->setAutoFillBackground(true);
        SetBase(box, Qt::white);
        frameLayout->addWidget(box);
        setpointLayout->addWidget(frame);
        boxes_.Add(FirstSetpointBox + i, box);
        setpointFrames_[i] = frame;
    }
    // The setpoint column spans rows 0 to 3, beside the four left-hand frames.
    grid->addWidget(setpoints, 0, 1, 4, 1);

    auto* alarm = new QWidget(tab);
    auto* alarmLayout = tarn::ui::CompactLayout<QHBoxLayout>(alarm, tarn::ui::NoMargins);
    // Light 0 is the Operation tab's alarm light; lights 1 and 2 are built on the Alarm/Status
    // tab.
    alarmLights_[0] = new Lamp(alarm);
    alarmLights_[0]->setObjectName(QStringLiteral("shpAlarm_0"));
    alarmLayout->addWidget(alarmLights_[0]);
    alarmLayout->addWidget(Caption(QStringLiteral("ALARM SIGNAL"), alarm));
    alarmLayout->addStretch();
    // The empty stretching row 4 pushes the alarm row to the bottom.
    grid->setRowStretch(4, 1);
    grid->addWidget(alarm, 5, 0, 1, 2);
    return tab;
}

// Files the lamp, its caption and the whole row under the same lamp index. SetSignalLamp,
// SetSignalCaption, EnableMeteringControls and ApplyVariantLayout find them there.
QWidget* MeteringForm::SignalRow(int lamp, const QString& caption, QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* light = new Lamp(row);
    light->setObjectName(QStringLiteral("lblSignals_%1").arg(lamp));
    auto* text = new QLabel(caption, row);
    text->setObjectName(QStringLiteral("lblCircle_%1").arg(lamp));
    layout->addWidget(light);
    layout->addWidget(text, 1);
    signalLamps_[lamp] = light;
    signalCaptions_[lamp] = text;
    signalRows_[lamp] = row;
    return row;
}

QWidget* MeteringForm::BuildAlarmTab()
{
    auto* tab = new QWidget(this);
    auto* grid = tarn::ui::CompactLayout<QGridLayout>(tab, tarn::ui::PageMargins);
    // Builds a group box with one signal row per pair, in the pair order given. Lamp numbers need
    // not follow the rows: lamps 8 to 11 get no row, and Control Status lists lamp 6 before 5.
    const auto frame = [&](int index, const QString& caption,
                           const std::vector<std::pair<int, const char*>>& lamps) {
        auto* box = new QGroupBox(caption, tab);
        box->setObjectName(QStringLiteral("frmStatus_%1").arg(index));
        auto* layout = tarn::ui::CompactLayout<QVBoxLayout>(box);
        for (const auto& [lamp, text] : lamps)
            layout->addWidget(SignalRow(lamp, QString::fromLatin1(text), box));
        return box;
    };
    grid->addWidget(frame(0, QStringLiteral("Protection Alarms"),
                          {{0, "Overexcitation Shutdown"},
                           {1, "Generator Overvoltage"},
                           {2, "Overexcitation Limiting"},
                           {3, "Loss of Generator Sensing"},
                           {4, "Underfrequency"},
                           {7, "TARN Overtemperature"}}),
                    0, 0, 1, 2);
    grid->addWidget(frame(1, QStringLiteral("Switch Status"),
                          {{12, "52 JK switch open"}, {13, "52 LM switch open"}, {14, "VM switch open"}}),
                    1, 0);
    QGroupBox* control =
        frame(2, QStringLiteral("Control Status"), {{6, "Manual Mode Active"}, {5, "VAR/PF Mode Active"}});
    // The cast holds because the lambda gave each box a QVBoxLayout. The stretch keeps the two
    // rows at the top beside the three-row Switch Status frame.
    static_cast<QVBoxLayout*>(control->layout())->addStretch();
    grid->addWidget(control, 1, 1);

    auto* signal = new QWidget(tab);
    auto* signalLayout = tarn::ui::CompactLayout<QHBoxLayout>(signal, tarn::ui::NoMargins);
    for (int i = 1; i <= 2; ++i) {
        alarmLights_[i] = new Lamp(signal);
        alarmLights_[i]->setObjectName(QStringLiteral("shpAlarm_%1").arg(i));
    }
    meteringSignalLabel_ = new QLabel(QStringLiteral("METERING SIGNAL"), signal);
    meteringSignalLabel_->setObjectName(QStringLiteral("labAlarm_1"));
    // autoFillBackground lets SetMeteringSignal's background colour show behind the text.
    meteringSignalLabel_->setAutoFillBackground(true);
    meteringSignalLabel_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    meterCount_ = new QLabel(signal);
    meterCount_->setObjectName(QStringLiteral("lblMeterCount"));
    signalLayout->addWidget(alarmLights_[1]);
    signalLayout->addWidget(meteringSignalLabel_);
    signalLayout->addStretch();
    signalLayout->addWidget(alarmLights_[2]);
    signalLayout->addWidget(meterCount_);
    grid->setRowStretch(2, 1);
    grid->addWidget(signal, 3, 0, 1, 2);
    return tab;
}

// Disabling a frame or row also disables the labels and lamps inside it.
void MeteringForm::EnableMeteringControls(bool enabled)
{
    for (auto& [index, frame] : valueFrames_)
        frame->setEnabled(enabled);
    for (auto& [index, row] : signalRows_)
        row->setEnabled(enabled);
}

// The cast takes the box to be a NumberBox, as is each box BuildOperationTab adds.
NumberBox* MeteringForm::Box(int index) const
{
    return static_cast<NumberBox*>(boxes_.Box(index));
}

QLabel* MeteringForm::ValueLabel(int index) const
{
    // find, not operator[], so a lookup never adds an entry. Unknown indices give null, which the
    // Set methods then skip.
    const auto found = valueLabels_.find(index);
    return found == valueLabels_.end() ? nullptr : found->second;
}

QWidget* MeteringForm::ValueFrame(int index) const
{
    const auto found = valueFrames_.find(index);
    return found == valueFrames_.end() ? nullptr : found->second;
}

Lamp* MeteringForm::SignalLamp(int index) const
{
    const auto found = signalLamps_.find(index);
    return found == signalLamps_.end() ? nullptr : found->second;
}

QLabel* MeteringForm::SignalCaption(int index) const
{
    const auto found = signalCaptions_.find(index);
    return found == signalCaptions_.end() ? nullptr : found->second;
}

Lamp* MeteringForm::AlarmLight(int index) const
{
    const auto found = alarmLights_.find(index);
    return found == alarmLights_.end() ? nullptr : found->second;
}

QRadioButton* MeteringForm::OperatingOption(int index) const
{
    // button gives null for an id outside the group, and qobject_cast passes null on.
    return qobject_cast<QRadioButton*>(operatingGroup_->button(index));
}

QRadioButton* MeteringForm::VoltageMatchingOption(int index) const
{
    return qobject_cast<QRadioButton*>(matchingGroup_->button(index));
}

void MeteringForm::SetValueLabel(int label, const QString& text)
{
    if (QLabel* l = ValueLabel(label))
        l->setText(text);
}

void MeteringForm::SetSignalLamp(int lamp, LampColour colour)
{
    if (Lamp* l = SignalLamp(lamp))
        l->SetColour(colour);
}

void MeteringForm::SetSignalCaption(int lamp, const QString& caption)
{
    if (QLabel* l = SignalCaption(lamp))
        l->setText(caption);
}

// Uses operator[] directly; light 0 is created with the Operation tab, so it is always present.
void MeteringForm::SetAlarmLight(LampColour colour)
{
    alarmLights_[0]->SetColour(colour);
}

LampColour MeteringForm::MeteringSignal() const
{
    return meteringSignal_;
}

void MeteringForm::SetMeteringSignal(LampColour lamp, LampColour labelBackground)
{
    // Only the lamp colour is kept for MeteringSignal to report; the label's background is set
    // separately and can differ from it.
    meteringSignal_ = lamp;
    alarmLights_[1]->SetColour(lamp);
    SetBase(meteringSignalLabel_, LampFill(labelBackground));
}

void MeteringForm::SetControlModeLamps(const ControlModeLamps& lamps)
{
    controlLamps_[0]->SetColour(lamps.avr);
    controlLamps_[1]->SetColour(lamps.fcr);
}

void MeteringForm::SetOperatingModeLamps(const OperatingModeLamps& lamps)
{
    operatingLamps_[0]->SetColour(lamps.off);
    operatingLamps_[1]->SetColour(lamps.pf);
    operatingLamps_[2]->SetColour(lamps.var);
}

void MeteringForm::SetVoltageMatchingLamps(const VoltageMatchingLamps& lamps)
{
    matchingLamps_[0]->SetColour(lamps.off);
    matchingLamps_[1]->SetColour(lamps.on);
}

void MeteringForm::ShowOperatingOption(int index)
{
    // Checking from code emits no click, so the option's handler does not run.
    if (QAbstractButton* b = operatingGroup_->button(index))
        b->setChecked(true);
}

void MeteringForm::ShowVoltageMatchingOption(int index)
{
    // As with the operating options, no idClicked is emitted, so VoltageMatchingClicked does not
    // run.
    if (QAbstractButton* b = matchingGroup_->button(index))
        b->setChecked(true);
}

void MeteringForm::SetBoxHighlighted(int box, bool green)
{
    // Unhighlighting restores the white every setpoint box starts with.
    if (NumberBox* b = Box(box))
        SetBase(b, green ? QColor(0, 255, 0) : QColor(Qt::white));
}

void MeteringForm::SetOperatingControlsEnabled(bool enabled)
{
    // Only the Operating Status options, boxes 22 and 23 and the Var and Power Factor setpoint
    // frames follow the flag. The voltage and current setpoint frames are left as they are.
    operatingFrame_->setEnabled(enabled);
    for (int box : {22, 23})
        boxes_.SetEnabled(box, enabled);
    setpointFrames_[2]->setEnabled(enabled);
    setpointFrames_[3]->setEnabled(enabled);
}

void MeteringForm::SetVoltageMatchingControlsEnabled(bool enabled)
{
    matchingFrame_->setEnabled(enabled);
}

void MeteringForm::ApplyVariantLayout(bool variantA)
{
    // Exactly one of the bus-voltage and aux-input frames shows in their shared cell. The -A
    // variant also drops the voltage-matching frame and the VM signal row.
    valueFrames_[BusVoltageFrame]->setVisible(!variantA);
    valueFrames_[AuxInputFrame]->setVisible(variantA);
    matchingFrame_->setVisible(!variantA);
    signalRows_[VmLampIndex]->setVisible(!variantA);
}

void MeteringForm::SetFcrAvrButtonEnabled(bool enabled)
{
    fcrAvr_->setEnabled(enabled);
}

void MeteringForm::ShowTab(int tab)
{
    // Out-of-range tabs are ignored. setCurrentIndex emits no tabBarClicked, so the controller's
    // TabClicked does not run.
    if (tab >= 0 && tab < tabs_->count())
        tabs_->setCurrentIndex(tab);
}

int MeteringForm::CurrentTab() const
{
    return tabs_->currentIndex();
}

} // namespace tarn::metering
