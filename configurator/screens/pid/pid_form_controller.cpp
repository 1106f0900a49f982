/*
 * Holds the PID window's logic against two interfaces: the view and the host. Load sets the
 * default texts and fills pidList_ with a heading entry followed by the records read from the list
 * file. It also copies the Control Gain boxes when that screen is in front. An edit of T'do
 * rebuilds the Texc list and recalculates the gains. The list buttons change pidList_ in memory
 * only; the file is written only by UpdateSettingScreen. The flag applyingListEntry_ stops the
 * T'do reaction while a record is being applied.
 */
#include "configurator/screens/pid/pid_form_controller.h"

#include "configurator/link/common/number_routines.h"
#include "configurator/link/transfer/setting_values.h"
#include "configurator/screens/pid/exciter_time_list.h"
#include "configurator/screens/pid/pid_calculation.h"
#include "configurator/screens/pid/pid_list_file.h"
#include "configurator/screens/pid/pid_record.h"
#include "platform/ui/busy_pointer.h"
#include "platform/ui/message_box.h"

#include <QDir>

namespace tarn::screens::pid {

using tarn::ui::Answer;
using tarn::ui::Buttons;
using tarn::ui::Icon;

namespace {

// Restores the flag on every way out of "Get from a List".
class ApplyingScope {
public:
    // On leaving scope the flag is set to false, not back to its earlier value.
    explicit ApplyingScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~ApplyingScope() { flag_ = false; }
    ApplyingScope(const ApplyingScope&) = delete;
    ApplyingScope& operator=(const ApplyingScope&) = delete;

private:
    bool& flag_;
};

} // namespace

// The loop makes 281 entries, from 1.00 to 15.00 in steps of 0.05; for example, 21 twentieths
// gives 1.05.
QStringList GenTimeConstEntries(QChar decimalSeparator)
{
    QStringList entries;
    for (int twentieths = 20; twentieths <= 300; ++twentieths)
        entries.append(QString::number(twentieths * 5 / 100.0, 'f', 2).replace(u'.', decimalSeparator));
    return entries;
}

PidFormController::PidFormController(tarn::link::LinkState& state, PidFormView& view, PidFormHost& host)
    : state_(state), view_(view), host_(host)
{
}

double PidFormController::Number(PidControl control) const
{
    return tarn::link::ConvertToNumber(view_.ControlText(control), state_.DecimalSeparator);
}

bool PidFormController::MainFieldMachine() const
{
    // The cnf value at index 2 must be exactly 1; this decides the frame captions, the zeroed Texc
    // entries and whether the Texc box is enabled.
    return state_.UnitSettings.CnfValues[2] == 1;
}

bool PidFormController::MainFieldMode() const
{
    // Main-field mode is a separate test, on the cnf value at index 3 being 100; it picks the
    // calculation formula.
    return state_.UnitSettings.CnfValues[3] == 100;
}

void PidFormController::ShowPidList(int selected)
{
    view_.SetPidListEntries(pidList_, selected);
}

void PidFormController::Load()
{
    // The busy pointer is released before any message box, so the pointer looks normal while the
    // message is shown.
    tarn::ui::BusyPointer busy;
    applyingListEntry_ = false;
    view_.SetControlText(PidControl::GenName, QStringLiteral("Generator Name"));
    view_.SetControlText(PidControl::GenTimeConst, QString());
    view_.SetControlText(PidControl::GenFrequency, QStringLiteral("60"));
    view_.SetControlText(PidControl::ExciterTimeConst, QString());

    // Index 0 is always the heading, and records start at index 1. RemoveRecord and the save's
    // mid(1) both depend on this.
    pidList_ = {PidListHeading};
    const PidListRead read = ReadPidListFile(PidListReadPath(), state_.DecimalSeparator);
    pidList_.append(read.records);
    ShowPidList(0);

    if (MainFieldMachine()) {
        view_.SetFrameCaptions(QStringLiteral("Main Field Input Data"), QStringLiteral("Main Field Output Data"));
        view_.SetExciterTimeConstEnabled(false);
    } else {
        view_.SetFrameCaptions(QStringLiteral("Field Input Data"), QStringLiteral("Field Output Data"));
        view_.SetExciterTimeConstEnabled(true);
    }

    if (host_.ControlGainInFront()) {
        // Screen boxes 1 to 4 fill the view's gain boxes 0 to 3.
        for (int k = 0; k < 4; ++k)
            view_.SetGainText(k, host_.GainBoxText(k + 1));
    }
    view_.SetControlEntries(PidControl::GenTimeConst, GenTimeConstEntries(state_.DecimalSeparator));

    busy.release();
    if (read.status == PidListRead::Status::Unreadable)
        tarn::ui::MessageBox(PidListUnreadableText.arg(QDir::toNativeSeparators(PidListReadPath()), read.reason),
                             PidProgramTitle, Icon::None);
    else if (read.status == PidListRead::Status::Damaged)
        tarn::ui::MessageBox(PidListReadError, PidProgramTitle, Icon::None);
}

// The frequency is not used. texc comes back holding the value the calculation actually used,
// after any replacement.
void PidFormController::CalculatePIDGains(double /*frequency*/, double tdo, double& texc)
{
    tarn::ui::BusyPointer busy;
    const bool mainField = MainFieldMode();
    if (mainField) {
        view_.SetFrameCaptions(QStringLiteral("Main Field Input Data"), QStringLiteral("Main Field Output Data"));
        view_.SetExciterTimeConstEnabled(false);
    } else {
        view_.SetFrameCaptions(QStringLiteral("Exciter Field Input Data"),
                               QStringLiteral("Exciter Field Output Data"));
        view_.SetExciterTimeConstEnabled(true);
    }
    const CalculationOutcome outcome = pid::CalculatePIDGains(tdo, texc, mainField);
    texc = outcome.texcUsed;
    if (!outcome.gains) {
        // The result boxes keep what they showed: no wrong or wrapped number appears.
        busy.release();
        tarn::ui::MessageBox(CalculationInputMessage, PidSettingsTitle, Icon::Information);
        return;
    }
    view_.SetGainText(0, QString::number(outcome.gains->KP));
    view_.SetGainText(1, QString::number(outcome.gains->KI));
    view_.SetGainText(2, QString::number(outcome.gains->KD));
    view_.SetGainText(3, QString::number(outcome.gains->Kg));
    // The stability box is set to 128 only when the gains were calculated.
    view_.SetControlText(PidControl::Stability, QStringLiteral("128"));
}

void PidFormController::GenTimeConstEdited()
{
    // Returns at once while a list record is being applied, so the record's own Texc is not
    // replaced by a default.
    if (applyingListEntry_)
        return;
    tarn::ui::BusyPointer busy;
    // The Texc list is emptied first, so it stays empty if the T'do is refused.
    view_.SetControlEntries(PidControl::ExciterTimeConst, {});
    const double tdo = Number(PidControl::GenTimeConst);
    // Example: T'do = 6 gives lo = 12 and hi = 300, so there are 288 entries from "0.13" to
    // "3.00", and the proposed default is "1.00".
    const ExciterTimeList list = BuildExciterTimeList(tdo, MainFieldMachine(), state_.DecimalSeparator);
    // Only the exact frequency text "0" is refused; "0.0" or an empty box gets past this test.
    if (view_.ControlText(PidControl::GenFrequency) == QLatin1String("0") || list.refused) {
        busy.release();
        tarn::ui::MessageBox(TimeConstantsMessage, PidSettingsTitle, Icon::Information);
        return;
    }
    view_.SetControlText(PidControl::ExciterTimeConst, list.defaultText);
    view_.SetControlEntries(PidControl::ExciterTimeConst, list.entries);

    // Texc is read back from the box, so it is the default just written.
    double texc = Number(PidControl::ExciterTimeConst);
    CalculatePIDGains(Number(PidControl::GenFrequency), Number(PidControl::GenTimeConst), texc);
    // On a main-field machine the Texc box shows 0.00 after the calculation, whatever default was
    // written.
    if (MainFieldMachine())
        view_.SetControlText(PidControl::ExciterTimeConst, QStringLiteral("0.00"));
}

void PidFormController::InputEntryChosen(PidControl control)
{
    const double frequency = Number(PidControl::GenFrequency);
    const double tdo = Number(PidControl::GenTimeConst);
    double texc = Number(PidControl::ExciterTimeConst);
    bool calculate = false;
    switch (control) {
    case PidControl::GenFrequency:
        // A chosen frequency recalculates only when both time constants are non-zero. A chosen
        // T'do needs only a frequency. A chosen Texc recalculates when any of the three is
        // non-zero.
        calculate = tdo != 0 && texc != 0;
        break;
    case PidControl::GenTimeConst:
        calculate = frequency != 0;
        break;
    case PidControl::ExciterTimeConst:
        calculate = frequency != 0 || tdo != 0 || texc != 0;
        break;
    default:
        break;
    }
    if (calculate)
        CalculatePIDGains(frequency, tdo, texc);
}

void PidFormController::AddToPidList()
{
    const double tdo = Number(PidControl::GenTimeConst);
    const double texc = Number(PidControl::ExciterTimeConst);
    if (tdo == 0 || texc == 0) {
        tarn::ui::MessageBox(PidAddRefusedText, PidProgramTitle, Icon::None);
        return;
    }
    PidRecordFields fields;
    // Example: a heading and two records whose joined text is 50 characters or more give the new
    // record number 4, because the count includes the heading.
    fields.number = pidList_.join(QStringLiteral("\r\n")).size() < 50 ? 1 : static_cast<int>(pidList_.size()) + 1;
    for (int k = 0; k < 4; ++k)
        fields.gains[static_cast<std::size_t>(k)] = view_.GainText(k);
    // A set without a positive KP or KI is no gain set worth keeping.
    for (int k = 0; k < 2; ++k) {
        // A KP or KI of zero or less ends the add with no message.
        if (tarn::link::ConvertToNumber(view_.GainText(k), state_.DecimalSeparator) <= 0)
            return;
    }
    fields.generatorName = view_.ControlText(PidControl::GenName);
    fields.tdoText = view_.ControlText(PidControl::GenTimeConst).trimmed();
    // On a main-field machine the record stores 0.00 for Texc, whatever the box shows.
    fields.texcText =
        MainFieldMachine() ? QStringLiteral("0.00") : view_.ControlText(PidControl::ExciterTimeConst).trimmed();
    pidList_.append(BuildPidRecord(fields));
    // The new record goes at the end while the selection stays where it was.
    ShowPidList(view_.SelectedPidEntry());
}

void PidFormController::GetFromPidList()
{
    // The scope is opened before the early returns, so the flag is cleared on every path.
    ApplyingScope applying(applyingListEntry_);
    const int selected = view_.SelectedPidEntry();
    // The selected index is checked against the list's bounds; -1 means nothing is selected.
    if (selected < 0 || selected >= pidList_.size())
        return;
    const PidRecordReading reading = ReadPidRecord(pidList_.at(selected), state_.DecimalSeparator);
    if (reading.result == PidRecordReading::Result::Ignored)
        return;
    // Apply what was read in the order of the fields, so a broken record fills the
    // boxes it reached before its fault, as the user sees it happen.
    if (reading.kp)
        view_.SetGainText(0, *reading.kp);
    if (reading.ki)
        view_.SetGainText(1, *reading.ki);
    if (reading.kd)
        view_.SetGainText(2, *reading.kd);
    if (reading.kg)
        view_.SetGainText(3, QString::number(*reading.kg));
    if (reading.tdoText)
        view_.SetControlText(PidControl::GenTimeConst, *reading.tdoText);
    // A broken record keeps the boxes it had already filled and stops here, before Texc and the
    // name are applied.
    if (reading.result == PidRecordReading::Result::Broken) {
        tarn::ui::MessageBox(PidListReadError, PidProgramTitle, Icon::None);
        return;
    }
    view_.SetControlText(PidControl::ExciterTimeConst,
                         MainFieldMachine() ? QStringLiteral("0.00") : reading.texcText.value_or(QString()));
    if (reading.generatorName)
        view_.SetControlText(PidControl::GenName, *reading.generatorName);
}

void PidFormController::RemoveRecord()
{
    const int selected = view_.SelectedPidEntry();
    // The heading entry stays: the file never holds it, so removing it would drop the
    // first record at the next save instead.
    if (selected < 1 || selected >= pidList_.size())
        return;
    pidList_.removeAt(selected);
    // The entry that moved into the removed slot is selected, or the new last entry if the last
    // one was removed. Example: removing index 2 of three entries selects index 1.
    ShowPidList(selected < pidList_.size() ? selected : static_cast<int>(pidList_.size()) - 1);
}

bool PidFormController::CopyGainsToScreen()
{
    // Every value must pass the box's own range first; a refused one stops the whole
    // copy, so the screen never holds half a gain set.
    struct Copy {
        int box;
        QString text;
    };
    // Copies are collected first and written only after every value has passed.
    std::vector<Copy> copies;
    for (int k = 0; k < 4; ++k) {
        const QString text = view_.GainText(k).trimmed();
        // A box whose text is not a number is skipped with no message, and its screen box keeps
        // its value.
        if (!tarn::link::LocaleNumber(text, state_.DecimalSeparator))
            continue;
        if (const std::optional<QString> error = host_.GainBoxRangeError(k + 1, text)) {
            tarn::ui::MessageBox(*error, GainRangeErrorTitle, Icon::Warning);
            return false;
        }
        copies.push_back({k + 1, text});
    }
    for (const Copy& copy : copies)
        host_.SetGainBoxText(copy.box, copy.text);
    return true;
}

bool PidFormController::UpdateSettingScreen()
{
    const bool gainScreenInFront = host_.ControlGainInFront();
    // When Control Gain is not in front, the boxes are not copied, but the save question and the
    // close still follow.
    if (gainScreenInFront && !CopyGainsToScreen())
        return false;

    const Answer answer = tarn::ui::MessageBox(PidUpdateQuestion, PidUpdateTitle, Icon::Question, Buttons::YesNoCancel,
                                               Answer::Yes);
    if (answer == Answer::Yes) {
        // The whole list is written, an emptied one too, so a removed record stays removed.
        if (!WritePidListFile(PidListWritePath(), pidList_.mid(1)))
            tarn::ui::MessageBox(PidSaveErrorText, PidSaveErrorTitle, Icon::None);
    }
    // Cancel returns with the window still open, even though the gains may already be on the
    // screen.
    if (answer == Answer::Cancel)
        return false;

    {
        // The busy pointer covers only the close; it is released before the send question.
        tarn::ui::BusyPointer busy;
        view_.CloseWindow();
    }

    // The send question is always asked. Its answer is used only when the register value at index
    // 10 is 2100 and Control Gain is still in front.
    const Answer send = tarn::ui::MessageBox(PidSendQuestion, PidProgramTitle, Icon::None, Buttons::YesNo, Answer::Yes);
    if (state_.UnitSettings.RegValues[10] == 2100 && host_.ControlGainInFront()) {
        // Box 1 is made the active box before the send.
        host_.SetActiveBoxIndex(1);
        if (send == Answer::Yes)
            host_.SendScreenData();
    }
    return true;
}

} // namespace tarn::screens::pid
