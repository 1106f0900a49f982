// A screen view for controller tests: keeps every control's state in plain maps and
// records the focus moves and the option selections made from code.
#pragma once

#include "configurator/screens/screen_view.h"

#include <QMap>
#include <QPair>
#include <QSet>
#include <QStringList>

#include <ostream>

// Readable QString values in test failure messages.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace tarn::screens::test {

// Stands in for the form behind a screen controller: every setter stores into a public field, so a
// test can preset what the form shows and then read back what the controller did, with no widgets
// involved.
class RecordingView : public ScreenView {
public:
    // Each listed box gets an empty text, and that entry is what makes HasBox true for it; a box
    // listed twice is just set twice.
    explicit RecordingView(QList<int> boxes)
    {
        for (const int box : boxes)
            texts[box] = QString();
    }

    // Keyed by box number; an entry means the box exists, so writing texts[n] directly from a test
    // also creates box n.
    QMap<int, QString> texts;
    QMap<int, int> maxLengths;
    // Holds only disabled boxes, so any box starts enabled and IsBoxEnabled is true for boxes
    // never mentioned.
    QSet<int> disabledBoxes;
    // Only records that select-all was asked for a box; nothing here removes it again.
    QSet<int> selectedAll;
    QMap<int, QColor> boxColours;
    // Every FocusBox call is appended in order, repeats included; no focused-box state is kept.
    QList<int> focusMoves;
    QColor lampColour;
    bool alarmTimerOn = false;
    // Index chosen per option group; a test may write here to play a user's click before calling
    // OptionClicked.
    QMap<QString, int> options;
    // Filled only by SelectOption, so direct writes to options from a test never appear here.
    QStringList optionSelections; // "opPhase=1", in order
    // Keyed by frame-array name and index; value() on a pair never set gives false unless the
    // caller passes a default.
    QMap<QPair<QString, int>, bool> frameVisible;
    QMap<QPair<QString, int>, bool> frameEnabled;
    QMap<QPair<QString, int>, QString> controlTexts;
    QMap<QPair<QString, int>, QColor> controlColours;
    int tab = 0;

    bool HasBox(int box) const override { return texts.contains(box); }
    QString BoxText(int box) const override { return texts.value(box); }
    void SetBoxText(int box, const QString& text) override
    {
        // A box not given to the constructor is ignored, so text the controller writes to a box
        // this screen lacks leaves no trace.
        if (texts.contains(box))
            texts[box] = text;
    }
    void SelectAllText(int box) override { selectedAll.insert(box); }
    void SetMaxLength(int box, int maxLength) override { maxLengths[box] = maxLength; }
    void FocusBox(int box) override { focusMoves.append(box); }
    void SetBoxEnabled(int box, bool enabled) override
    {
        if (enabled)
            disabledBoxes.remove(box);
        else
            disabledBoxes.insert(box);
    }
    bool IsBoxEnabled(int box) const override { return !disabledBoxes.contains(box); }
    void SetBoxColour(int box, const QColor& colour) override { boxColours[box] = colour; }
    void SetAlarmLampColour(const QColor& colour) override { lampColour = colour; }
    void SetAlarmTimerOn(bool on) override { alarmTimerOn = on; }
    void SelectOption(const QString& pair, int index) override
    {
        options[pair] = index;
        // For example SelectOption("opPhase", 1) sets options["opPhase"] to 1 and appends
        // "opPhase=1".
        optionSelections.append(QStringLiteral("%1=%2").arg(pair).arg(index));
    }
    // A group never selected answers -1 rather than 0.
    int SelectedOption(const QString& pair) const override { return options.value(pair, -1); }
    void SetFrameVisible(const QString& frames, int index, bool visible) override { frameVisible[{frames, index}] = visible; }
    void SetFrameEnabled(const QString& frames, int index, bool enabled) override { frameEnabled[{frames, index}] = enabled; }
    void SetControlText(const QString& control, int index, const QString& text) override
    {
        controlTexts[{control, index}] = text;
    }
    void SetControlColour(const QString& control, int index, const QColor& colour) override
    {
        controlColours[{control, index}] = colour;
    }
    void SetCurrentTab(int t) override { tab = t; }
    int CurrentTab() const override { return tab; }
};

} // namespace tarn::screens::test
