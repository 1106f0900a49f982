// One row of a screen's box table: how a box of its box array is formatted, how long
// its text may grow, which range it accepts and what its range help says.
#pragma once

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

struct BoxRule {
    int index = 0;
    QString focusFormat;  // empty: the value is written as a plain number
    int maxLength = 0;    // 0: not set
    QString checkFormat;
    // Nothing: the box is not range-tested (and not formatted on focus).
    std::function<std::optional<BoxRanges>(const tarn::link::LinkState&)> ranges;
    // Empty text: the box has no range help.
    std::function<QString(const tarn::link::LinkState&)> help;
};

// A fixed range, for the table rows that need no model.
inline std::function<std::optional<BoxRanges>(const tarn::link::LinkState&)> Fixed(double min, double max)
{
    return [min, max](const tarn::link::LinkState&) { return std::optional<BoxRanges>(BoxRanges{{min, max}, {}}); };
}

inline std::function<QString(const tarn::link::LinkState&)> HelpText(QString text)
{
    return [text = std::move(text)](const tarn::link::LinkState&) { return text; };
}

} // namespace tarn::screens
