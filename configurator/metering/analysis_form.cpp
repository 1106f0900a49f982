/*
 * Builds the Analysis screen as a tab widget of four identical pages and turns widget signals into
 * controller calls. The controller is built in the initialiser list with this form as its view,
 * before the constructor body creates any widget. Each page holds a group of number boxes, three
 * step buttons with Send, a knob, four response labels, six lamps and an alarm light. The view
 * setters check the tab, lamp or element index and ignore bad values.
 */
#include "configurator/metering/analysis_form.h"

#include "configurator/metering/knob.h"
#include "configurator/metering/lamp.h"
#include "configurator/metering/value_label.h"
#include "platform/ui/form_style.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tarn::metering {

namespace {

// Captions of one page. A null percent caption means that line has no percent box, as on the VAR
// and PF pages.
struct TabTexts {
    const char* caption;
    const char* nominal;
    const char* meter;
    const char* current;
    const char* increment;
    const char* increasePercent;
    const char* decrement;
    const char* decreasePercent;
    const char* response;
};

// Indexed by AnalysisTab, so entry 2 is the VAR page.
constexpr std::array<TabTexts, AnalysisTabCount> Texts{{
    {"AVR", "AVR Setpoint (V) (Nominal)", "Meter Value", "Current Setpoint", "Increment of AVR Setpoint (V) ",
     "% increase  AVR Setpoint =", "Decrement of AVR Setpoint (V) ", "% decrease  AVR Setpoint =",
     "Voltage Step Response "},
    {"FCR", "FCR Setpoint (A) (Nominal) ", "Meter Value", "Current Setpoint", "Increment of FCR Setpoint (A) ",
     "% increase  FCR  Setpoint =", "Decrement of FCR Setpoint (A) ", "% decrease  FCR Setpoint =",
     "Field Current Step Response "},
    {"VAR", "VAR Setpoint (%) (Nominal)", "Meter Value", "Current Setpoint (%)", "Increment of VAR Setpoint (%) ",
     nullptr, "Decrement of VAR Setpoint (%) ", nullptr, "Reactive Power Step Response "},
    {"PF", "PF Setpoint (Nominal) ", "PF Value", "Current Setpoint", "Increment of PF Setpoint ", nullptr,
     "Decrement of PF Setpoint ", nullptr, "Power Factor Step Response "},
}};

// Row captions of every page's Response Status group, one per response label.
constexpr std::array<const char*, 4> ResponseCaptions{"Vrms (Vac)", "Ifd (Adc)", "VAR", "PF"};
constexpr std::array<const char*, 6> LampCaptions{"Overexcitation Shutdown", "Generator Overvoltage",
                                                  "Loss of Generator Sensing", "Overexcitation Limiting",
                                                  "Underfrequency Active", "TARN Overtemperature"};
constexpr std::array<const char*, 3> StepCaptions{"Nominal", "Increment", "Decrement"};
// The KVAR box sits beside the meter box and appears only on the VAR page.
constexpr int KvarBox = 11;
constexpr int AnalysisBoxWidth = 72;

// Without autofill the button's Button palette colour would not be painted behind it.
void SetButtonColour(QPushButton* button, const QColor& colour)
{
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, colour);
    button->setPalette(palette);
    button->setAutoFillBackground(true);
}

} // namespace

AnalysisForm::AnalysisForm(MeteringContext context, tarn::screens::EditingState& editing, QWidget* parent)
    : QWidget(parent), controller_(context, editing, *this)
{
    setObjectName(AnalysisScreenName);
    setWindowTitle(QStringLiteral("Analysis"));
    tarn::ui::UseFormFont(*this);
    auto* layout = tarn::ui::CompactLayout<QVBoxLayout>(this, tarn::ui::FormMargins);
    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("tabAnalysis"));
    for (int tab = 0; tab < AnalysisTabCount; ++tab)
        tabs_->addTab(BuildTab(tab), QString::fromLatin1(Texts[std::size_t(tab)].caption));
    layout->addWidget(tabs_);
    // The power-factor knob keeps the scale it was made with: the tabs' initialisation
    // sets the other three.
    TabKnob(PfTab)->SetScale(-1, 1, 0.2, FactsOf(PfTab).knobDecimals);
    // Qt emits tabBarClicked before it changes the current tab, so currentIndex is still the tab
    // being left. Clicks on no tab (index -1), on the shown tab or on a disabled tab never reach
    // the controller.
    connect(tabs_, &QTabWidget::tabBarClicked, this, [this](int index) {
        const int previous = tabs_->currentIndex();
        if (index >= 0 && index != previous && tabs_->isTabEnabled(index))
            controller_.TabClicked(previous, index);
    });
}

AnalysisForm::~AnalysisForm() = default;

// Every number box is registered in boxes_ under its screen-wide index, and its focus, key and
// double-click events go to this form.
NumberBox* AnalysisForm::AddBox(int index, QWidget* parent)
{
    auto* box = new NumberBox(index, parent);
    box->SetEvents(this);
    box->setAutoFillBackground(true);
    box->setFixedWidth(AnalysisBoxWidth);
    boxes_.Add(index, box);
    return box;
}

// Builds one page from the tab's captions and the box indexes in its facts. Each page has five
// setpoint rows in this order: nominal, current, increment, decrement and meter.
QWidget* AnalysisForm::BuildTab(int tab)
{
    const TabTexts& texts = Texts[std::size_t(tab)];
    const TabFacts& facts = FactsOf(tab);
    auto* page = new QWidget(this);
    auto* grid = tarn::ui::CompactLayout<QGridLayout>(page, tarn::ui::PageMargins);

    auto* setpoints = new QGroupBox(page);
    auto* form = tarn::ui::CompactLayout<QGridLayout>(setpoints, tarn::ui::PageMargins);
    int row = 0;
    // Adds one row and advances row, which the lambda captures by reference. The optional percent
    // pair fills columns 2 and 3.
    const auto line = [&](const char* caption, int box, const char* percentCaption, int percentBox) {
        form->addWidget(new QLabel(QString::fromLatin1(caption), setpoints), row, 0);
        form->addWidget(AddBox(box, setpoints), row, 1);
        // Both the caption and the box index must be present. For the VAR and PF tabs the facts
        // give -1 and the texts give null, so those rows keep two columns.
        if (percentCaption && percentBox >= 0) {
            form->addWidget(new QLabel(QString::fromLatin1(percentCaption), setpoints), row, 2);
            form->addWidget(AddBox(percentBox, setpoints), row, 3);
        }
        ++row;
    };
    line(texts.nominal, facts.nominalBox, nullptr, -1);
    line(texts.current, facts.currentBox, nullptr, -1);
    line(texts.increment, facts.incrementBox, texts.increasePercent, facts.increasePercentBox);
    line(texts.decrement, facts.decrementBox, texts.decreasePercent, facts.decreasePercentBox);
    // The VAR page's meter row also gets the KVAR box (index 11). The other pages pass -1 here and
    // get no second box.
    line(texts.meter, facts.meterBox, tab == VarTab ? "KVAR" : nullptr, tab == VarTab ? KvarBox : -1);
    form->setColumnStretch(4, 1);
    grid->addWidget(setpoints, 0, 0, 1, 2);

    auto* steps = new QWidget(page);
    auto* stepLayout = tarn::ui::CompactLayout<QHBoxLayout>(steps, tarn::ui::NoMargins);
    // The buttons are named with a 1-based tab and a 0-based element. For example, the VAR page's
    // Increment button is "SSRibbon3_1".
    for (int element = 0; element < 3; ++element) {
        auto* button = new QPushButton(QString::fromLatin1(StepCaptions[std::size_t(element)]), steps);
        button->setObjectName(QStringLiteral("SSRibbon%1_%2").arg(tab + 1).arg(element));
        button->setCheckable(true);
        SetButtonColour(button, QColor(0xC0, 0xC0, 0xC0));
        // A checkable button's clicked signal carries its new checked state. That state reaches
        // the controller as pressed.
        connect(button, &QPushButton::clicked, this,
                [this, tab, element](bool pressed) { controller_.StepButtonClicked(tab, element, pressed); });
        stepLayout->addWidget(button);
        stepButtons_[std::size_t(tab)][std::size_t(element)] = button;
    }
    auto* send = new QPushButton(QStringLiteral("Send"), steps);
    send->setObjectName(QStringLiteral("cmdSend%1").arg(QString::fromLatin1(texts.caption)));
    // The tab index is captured by value, so each Send button reports its own page.
    connect(send, &QPushButton::clicked, this, [this, tab] { controller_.SendClicked(tab); });
    stepLayout->addWidget(send);
    stepLayout->addStretch();
    sendButtons_[std::size_t(tab)] = send;
    grid->addWidget(steps, 1, 0, 1, 2);

    auto* knob = new Knob(page);
    knob->setObjectName(QStringLiteral("Meter%1").arg(QString::fromLatin1(texts.caption)));
    // Each change of the knob's value is passed to the controller together with the knob's tab.
    connect(knob, &Knob::ValueChanged, this, [this, tab](double value) { controller_.KnobChanged(tab, value); });
    knobs_[std::size_t(tab)] = knob;
    grid->addWidget(knob, 2, 1, Qt::AlignTop);

    auto* response = new QGroupBox(QString::fromLatin1(texts.response), page);
    auto* responseLayout = tarn::ui::CompactLayout<QHBoxLayout>(response);
    auto* status = new QGroupBox(QStringLiteral("Response Status"), response);
    auto* statusLayout = tarn::ui::CompactLayout<QGridLayout>(status);
    // Response labels are numbered across pages as 4 * tab + i. For example, the PF page owns
    // labels 12 to 15, which are the keys in responseLabels_.
    for (int i = 0; i < 4; ++i) {
        const int label = 4 * tab + i;
        statusLayout->addWidget(new QLabel(QString::fromLatin1(ResponseCaptions[std::size_t(i)]), status), i, 0);
        QLabel* value = MakeValueLabel(QStringLiteral("lblSystems_%1").arg(label), status);
        value->setText(QStringLiteral("0.0"));
        statusLayout->addWidget(value, i, 1);
        responseLabels_[label] = value;
    }
    statusLayout->setRowStretch(4, 1);
    responseLayout->addWidget(status);
    auto* leds = new QGroupBox(QStringLiteral("Alarm Signals"), response);
    auto* ledLayout = tarn::ui::CompactLayout<QGridLayout>(leds);
    ledLayout->setVerticalSpacing(1);
    // Lamp i of every page carries LampCaptions[i], so SetResponseLamp's lamp index means the same
    // signal on each tab.
    for (int i = 0; i < 6; ++i) {
        auto* lamp = new Lamp(leds);
        lamp->setObjectName(QStringLiteral("lblSignals%1_%2").arg(tab + 1).arg(i));
        ledLayout->addWidget(lamp, i, 0);
        ledLayout->addWidget(new QLabel(QString::fromLatin1(LampCaptions[std::size_t(i)]), leds), i, 1);
        lamps_[std::size_t(tab)][std::size_t(i)] = lamp;
    }
    responseLayout->addWidget(leds);
    auto* alarm = new QWidget(response);
    auto* alarmLayout = tarn::ui::CompactLayout<QVBoxLayout>(alarm, tarn::ui::NoMargins);
    alarmLights_[std::size_t(tab)] = new Lamp(alarm);
    alarmLayout->addWidget(alarmLights_[std::size_t(tab)], 0, Qt::AlignHCenter);
    alarmLayout->addWidget(new QLabel(QStringLiteral("ALARM SIGNAL"), alarm));
    alarmLayout->addStretch();
    responseLayout->addWidget(alarm);
    grid->addWidget(response, 2, 0);
    grid->setRowStretch(3, 1);
    return page;
}

// The cast relies on AddBox registering NumberBoxes under each index.
NumberBox* AnalysisForm::Box(int index) const
{
    return static_cast<NumberBox*>(boxes_.Box(index));
}

// An unknown label index gives nullptr, which SetResponseLabel then skips.
QLabel* AnalysisForm::ResponseLabel(int label) const
{
    const auto found = responseLabels_.find(label);
    return found == responseLabels_.end() ? nullptr : found->second;
}

// Colours the Base role, the background of the box's editing area. An unregistered box index is
// ignored.
void AnalysisForm::SetBoxColour(int box, const QColor& colour)
{
    NumberBox* b = Box(box);
    if (!b)
        return;
    QPalette palette = b->palette();
    palette.setColor(QPalette::Base, colour);
    b->setPalette(palette);
}

void AnalysisForm::SetResponseLabel(int label, const QString& text)
{
    if (QLabel* l = ResponseLabel(label))
        l->setText(text);
}

// Enables or disables the response labels of all four pages together.
void AnalysisForm::SetResponseLabelsEnabled(bool enabled)
{
    for (auto& [index, label] : responseLabels_)
        label->setEnabled(enabled);
}

void AnalysisForm::SetResponseLamp(int tab, int lamp, LampColour colour)
{
    if (tab >= 0 && tab < AnalysisTabCount && lamp >= 0 && lamp < 6)
        ResponseLamp(tab, lamp)->SetColour(colour);
}

void AnalysisForm::SetTabAlarmLight(int tab, LampColour colour)
{
    if (tab >= 0 && tab < AnalysisTabCount)
        TabAlarmLight(tab)->SetColour(colour);
}

void AnalysisForm::SetTabAvailable(int tab, bool available)
{
    if (tab >= 0 && tab < AnalysisTabCount)
        tabs_->setTabEnabled(tab, available);
}

void AnalysisForm::ShowTab(int tab)
{
    if (tab >= 0 && tab < AnalysisTabCount)
        tabs_->setCurrentIndex(tab);
}

void AnalysisForm::SetKnobScale(int tab, const KnobScale& scale)
{
    if (tab >= 0 && tab < AnalysisTabCount)
        TabKnob(tab)->SetScale(scale.minimum, scale.maximum, scale.majorTick, FactsOf(tab).knobDecimals);
}

void AnalysisForm::SetKnobValue(int tab, double value)
{
    if (tab >= 0 && tab < AnalysisTabCount)
        TabKnob(tab)->SetValue(value);
}

// Checks the button and paints it red, or unchecks it and paints it grey. setChecked does not emit
// clicked, so this does not call back into StepButtonClicked.
void AnalysisForm::SetStepButton(int tab, int element, bool pressed)
{
    if (tab < 0 || tab >= AnalysisTabCount || element < 0 || element > 2)
        return;
    QPushButton* button = StepButton(tab, element);
    button->setChecked(pressed);
    SetButtonColour(button, pressed ? QColor(255, 0, 0) : QColor(0xC0, 0xC0, 0xC0));
}

void AnalysisForm::HideScreen()
{
    hide();
}

// Shows the form when asked. A false argument leaves the form's visibility as it is.
void AnalysisForm::PlaceScreen(bool show)
{
    if (show)
        QWidget::show();
}

} // namespace tarn::metering
