// One row of a screen's box table: the setting the box shows, how a refresh writes it,
// how the box is formatted while edited, how long its text may grow, which range it
// accepts and what its range help says. The screen's refresh, its offline store, its
// sender and the print-out all read this one row.
#pragma once

#include "configurator/link/common/number_format.h"
#include "configurator/link/link_state.h"

#include <QString>

#include <functional>
#include <optional>

namespace tarn::screens {

struct ValueRange {
    double min = 0;
    double max = 0;
};

// One range, or two of which either will do.
struct BoxRanges {
    ValueRange first;
    std::optional<ValueRange> second;
};

// The item of the settings model behind a box and the scale between the box's number
// and the regulator's integer: the box shows item / scale, Enter stores number x scale.
struct BoxSetting {
    tarn::link::SettingGroup group = tarn::link::SettingGroup::Cnf;
    int item = 0;
    double scale = 1;
};

struct BoxRule {
    int index = 0;
    QString focusFormat;  // empty: the value is written as a plain number
    int maxLength = 0;    // 0: not set
    QString checkFormat;
    // Nothing: the box is not range-tested (and not formatted on focus).
    std::function<std::optional<BoxRanges>(const tarn::link::LinkState&)> ranges;
    // Empty text: the box has no range help.
    std::function<QString(const tarn::link::LinkState&)> help;
    // Nothing: the box shows no single setting of the model.
    std::optional<BoxSetting> setting = std::nullopt;
    QString displayFormat = QString(); // how a refresh writes the setting
};

// The row with the setting behind its box and the format the refresh writes it in.
inline BoxRule Showing(BoxRule rule, tarn::link::SettingGroup group, int item, double scale,
                       const char* displayFormat)
{
    rule.setting = BoxSetting{group, item, scale};
    rule.displayFormat = QString::fromLatin1(displayFormat);
    return rule;
}

// A fixed range, for the table rows that need no model.
inline std::function<std::optional<BoxRanges>(const tarn::link::LinkState&)> Fixed(double min, double max)
{
    return [min, max](const tarn::link::LinkState&) { return std::optional<BoxRanges>(BoxRanges{{min, max}, {}}); };
}

// A number of a range help, in `pattern` with the link's decimal separator.
inline QString HelpNumber(const tarn::link::LinkState& s, double value, const char* pattern)
{
    return tarn::link::FormatNumber(value, QString::fromLatin1(pattern), s.DecimalSeparator);
}

inline std::function<QString(const tarn::link::LinkState&)> HelpText(QString text)
{
    return [text = std::move(text)](const tarn::link::LinkState&) { return text; };
}

} // namespace tarn::screens
