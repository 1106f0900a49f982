// The PID window's logic: the gain calculator (generator data in, gains out) and the
// PID list of named gain sets, kept in the PID list file between runs, from which the
// gains go to the Control Gain screen and on request to the regulator.
#pragma once

#include "configurator/link/link_state.h"
#include "configurator/screens/pid/pid_form_view.h"

#include <QString>
#include <QStringList>

namespace tarn::screens::pid {

inline const QString PidWindowCaption = QStringLiteral(" P I D WINDOW");
inline const QString PidListHeading = QStringLiteral("PID Parameter List");
inline const QString PidProgramTitle = QStringLiteral("TarnQ750");
inline const QString PidListReadError = QStringLiteral("Error reading from PID List");
// %1: the file, %2: why it cannot be read.
inline const QString PidListUnreadableText = QStringLiteral("Error reading from PID List: %1 cannot be read (%2).");
inline const QString PidAddRefusedText =
    QStringLiteral("Please select Generator Time Constant T'do, and then you can add it to PID List.");
inline const QString PidUpdateQuestion = QStringLiteral("Do you want to UPDATE your changes to the PID List?\r\n\r\n");
inline const QString PidUpdateTitle = QStringLiteral("PID List");
inline const QString PidSendQuestion =
    QStringLiteral("Press <Yes> button to send the AVR KP, KI and/or KD values into TarnQ750.");
inline const QString GainRangeErrorTitle = QStringLiteral("Input Error");

class PidFormController {
public:
    PidFormController(tarn::link::LinkState& state, PidFormView& view, PidFormHost& host);

    // The window's load: texts, the PID list from its file, the mode captions, the
    // Control Gain screen's gains and the T'do list.
    void Load();

    // The user edited the T'do text: a new Texc list, its proposal and a calculation.
    void GenTimeConstEdited();
    // The user chose an entry of the frequency, T'do or Texc list.
    void InputEntryChosen(PidControl control);

    void AddToPidList();
    void GetFromPidList();
    void RemoveRecord();
    // True when the window closed.
    bool UpdateSettingScreen();

    // CalculatePIDGains with the three input values; `texc` receives the Texc the
    // calculation used.
    void CalculatePIDGains(double frequency, double tdo, double& texc);

    const QStringList& PidList() const { return pidList_; }
    bool ApplyingListEntry() const { return applyingListEntry_; }

private:
    double Number(PidControl control) const;
    bool MainFieldMachine() const;   // cnf item 3 = 1
    bool MainFieldMode() const;      // cnf item 4 = 100
    void ShowPidList(int selected);
    bool CopyGainsToScreen();

    tarn::link::LinkState& state_;
    PidFormView& view_;
    PidFormHost& host_;
    QStringList pidList_;
    bool applyingListEntry_ = false;
};

// The T'do entries the window offers: 1.00 to 15.00 in steps of 0.05.
QStringList GenTimeConstEntries(QChar decimalSeparator);

} // namespace tarn::screens::pid
