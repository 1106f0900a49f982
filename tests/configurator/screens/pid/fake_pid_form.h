// A recording PID window view and a Control Gain screen stand-in for controller tests.
#pragma once

#include "configurator/screens/pid/pid_form_view.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace tarn::screens::pid {

// Records whatever the controller sets in public fields for tests to assert on, and hands the same
// values back through the getters.
class FakePidView : public PidFormView {
public:
    // A control never set returns an empty string.
    QString ControlText(PidControl control) const override { return texts.value(control); }
    void SetControlText(PidControl control, const QString& text) override { texts[control] = text; }
    void SetControlEntries(PidControl control, const QStringList& list) override { entries[control] = list; }
    void SetExciterTimeConstEnabled(bool enabled) override { texcEnabled = enabled; }
    // std::array::at throws std::out_of_range for an index outside 0 to 3, so a wrong gain index
    // fails the test loudly.
    QString GainText(int index) const override { return gains.at(static_cast<std::size_t>(index)); }
    void SetGainText(int index, const QString& text) override { gains.at(static_cast<std::size_t>(index)) = text; }
    void SetFrameCaptions(const QString& input, const QString& output) override
    {
        inputCaption = input;
        outputCaption = output;
    }
    void SetPidListEntries(const QStringList& list, int chosen) override
    {
        pidList = list;
        selected = chosen;
    }
    int SelectedPidEntry() const override { return selected; }
    void CloseWindow() override { closed = true; }

    QMap<PidControl, QString> texts;
    QMap<PidControl, QStringList> entries;
    // Starts true, so a test can see the controller disable the Texc control.
    bool texcEnabled = true;
    std::array<QString, 4> gains;
    QString inputCaption, outputCaption;
    QStringList pidList;
    // -1 until SetPidListEntries chooses an entry.
    int selected = -1;
    bool closed = false;
};

// Plays the Control Gain screen for the PID window: it keeps five box texts, checks them against
// fixed ranges, and counts how often the screen data is sent.
class FakeGainScreen : public PidFormHost {
public:
    struct Range {
        double min, max;
    };

    bool ControlGainInFront() const override { return inFront; }
    QString GainBoxText(int box) const override { return boxes.at(static_cast<std::size_t>(box)); }
    void SetGainBoxText(int box, const QString& text) override { boxes.at(static_cast<std::size_t>(box)) = text; }
    std::optional<QString> GainBoxRangeError(int box, const QString& text) const override
    {
        const Range r = ranges.at(static_cast<std::size_t>(box));
        const double v = text.toDouble();
        if (v < r.min || v > r.max)
            return QStringLiteral("out of range %1").arg(box);
        return std::nullopt;
    }
    void SetActiveBoxIndex(int box) override { activeBox = box; }
    // Each call only adds to the counter, so tests can check how many sends happened.
    void SendScreenData() override { ++sends; }

    bool inFront = true;
    // Start-up texts for KP, KI, KD, the third gain and the loop gain, all inside their ranges.
    std::array<QString, 5> boxes{QStringLiteral("21"), QStringLiteral("10.00"), QStringLiteral("20.00"),
                                 QStringLiteral("30.00"), QStringLiteral("1.00")};
    // The Control Gain screen's ranges of KP, KI, KD and the AVR loop gain.
    std::array<Range, 5> ranges{Range{1, 21}, Range{0, 1000}, Range{0, 2000}, Range{0, 1000}, Range{0.5, 4.5}};
    // -1 until the controller sets an active box.
    int activeBox = -1;
    int sends = 0;
};

} // namespace tarn::screens::pid
