// Any text in a box: the range check either passes a number inside the range, written
// back as a plain number, or puts the saved value back. Nothing else may come out.
#include "configurator/screens/editing_rules.h"
#include "configurator/link/common/number_format.h"
#include "platform/ui/message_box.h"

#include <QMap>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace {

// Answers every message box with Ok, so a refusal never waits on a dialog.
class SilentAnswerer : public tarn::ui::BoxAnswerer {
public:
    tarn::ui::Answer answerMessage(const QString&, const QString&, tarn::ui::Icon, tarn::ui::Buttons,
                                   tarn::ui::Answer) override
    {
        return tarn::ui::Answer::Ok;
    }
};

// A single box whose text the check reads and writes; every other call does nothing.
class OneBox : public tarn::screens::BoxArrayView {
public:
    QString text;
    bool HasBox(int) const override { return true; }
    QString BoxText(int) const override { return text; }
    void SetBoxText(int, const QString& t) override { text = t; }
    void SelectAllText(int) override {}
    void SetMaxLength(int, int) override {}
    void FocusBox(int) override {}
    void SetBoxEnabled(int, bool) override {}
    bool IsBoxEnabled(int) const override { return true; }
    void SetBoxColour(int, const QColor&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace tarn::screens;
    // The answerer is static, so the installed pointer stays valid for every run.
    static SilentAnswerer answerer;
    tarn::ui::installAnswerer(&answerer);
    if (size < 2)
        return 0;
    // The first byte's low bit picks the decimal separator, and the second byte picks one of the
    // eight patterns.
    const QChar separator = data[0] & 1 ? u',' : u'.';
    static const char* const patterns[] = {"##0.00", "#", "0.000", "#0", "###0.0", "#00.0", "0", "#0.000"};
    const QString pattern = QString::fromLatin1(patterns[data[1] % 8]);
    OneBox box;
    box.text = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    EditingState editing;
    // 42 is the saved value that a refusal must put back in the box.
    editing.saveValue(0, 42);
    // The accepted values are -100 to 1000 and 2000 to 3000. Text reading 1500 lies in neither
    // range, so the check must refuse it and restore 42.
    const BoxRanges ranges{{-100, 1000}, ValueRange{2000, 3000}};
    const CheckResult result =
        CheckTextBoxRange(box, {0, 0}, editing, ranges, pattern, separator, CheckTrigger::Enter);
    // A refusal must restore the saved text and leave the failed box pending.
    if (result == CheckResult::Refused) {
        if (box.text != QStringLiteral("42") || !editing.FailedBoxPending)
            __builtin_trap();
    } else {
        QString plain = box.text;
        plain.replace(separator, u'.');
        bool ok = false;
        const double value = plain.toDouble(&ok);
        // Accepted text must read as a number inside one of the ranges, with no failure left
        // pending.
        if (!ok || !((value >= -100 && value <= 1000) || (value >= 2000 && value <= 3000)) || editing.FailedBoxPending)
            __builtin_trap();
        // Formatting the accepted value again must not fail.
        (void)tarn::link::FormatNumber(value, pattern, separator);
    }
    return 0;
}
