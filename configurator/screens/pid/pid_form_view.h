// What the PID window's controller asks of its form, and of the program around it.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::screens::pid {

enum class PidControl {
    GenName,            // txtGenName
    GenFrequency,       // cboGenFrequency
    GenTimeConst,       // cboGenTimeConst (T'do)
    ExciterTimeConst,   // cboExciterTimeConst (Texc)
    Stability,          // cboStability
};

class PidFormView {
public:
    virtual ~PidFormView() = default;

    virtual QString ControlText(PidControl control) const = 0;
    // Setting a text from code never runs the reaction to the user's edit.
    virtual void SetControlText(PidControl control, const QString& text) = 0;
    // The drop-down entries of a combo box (T'do and Texc).
    virtual void SetControlEntries(PidControl control, const QStringList& entries) = 0;
    virtual void SetExciterTimeConstEnabled(bool enabled) = 0;

    // txtGainPID(0) to (3): KP, KI, KD, Kg.
    virtual QString GainText(int index) const = 0;
    virtual void SetGainText(int index, const QString& text) = 0;

    virtual void SetFrameCaptions(const QString& input, const QString& output) = 0;

    // cboPIDList: its entries (entry 0 the heading) and the chosen one (-1: none).
    virtual void SetPidListEntries(const QStringList& entries, int selected) = 0;
    virtual int SelectedPidEntry() const = 0;

    virtual void CloseWindow() = 0;
};

// The Control Gain screen and the send, as the PID window reaches them.
class PidFormHost {
public:
    virtual ~PidFormHost() = default;
    // True when the Control Gain screen is the one in front.
    virtual bool ControlGainInFront() const = 0;
    // Boxes 1 to 4 of the Control Gain screen: KP, KI, KD and the AVR loop gain.
    virtual QString GainBoxText(int box) const = 0;
    virtual void SetGainBoxText(int box, const QString& text) = 0;
    // The range message of the box when `text` lies outside the box's range (or is no
    // number); nothing when the box accepts it.
    virtual std::optional<QString> GainBoxRangeError(int box, const QString& text) const = 0;
    virtual void SetActiveBoxIndex(int box) = 0;
    // Sends the Control Gain screen's gain boxes that differ from the settings model.
    virtual void SendScreenData() = 0;
};

} // namespace tarn::screens::pid
