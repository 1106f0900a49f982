// Numbers between the wire, the settings model and the screens' boxes: how a reply's
// value lands in the model, how a typed number becomes the regulator's integer and how
// a stored item shows in a box again.
#pragma once

#include "configurator/link/settings_model.h"

#include <QChar>
#include <QString>

#include <optional>

namespace tarn::link {

// The model keeps the AVR setpoint limits (set items 3 and 4) in volts, as the limit
// rule derives them; the regulator keeps them in tenths of a volt. Every other item has
// the same unit on both sides.
double WireScale(SettingGroup group, int item);

// Stores the value that a read or edit reply carries for `item` into the model, in the
// model's unit. False when the reply does not carry the item (nothing changes then).
bool StoreReplyValue(UnitSettings& settings, SettingGroup group, int item, const QString& reply,
                     QChar decimalSeparator);

// The item as the regulator's integer, for sending it back.
qint32 WireValue(const UnitSettings& settings, SettingGroup group, int item);

// number x scale, taken through its decimal text of 15 significant digits, so that a
// typed 1.015 at scale 100 is exactly 101.5 and not a hair below it.
double ScaledDecimal(double number, double scale);
// The same, rounded to the nearest 32-bit integer, a half going to the even neighbour.
qint32 ScaledInteger(double number, double scale);

// A stored item divided by its scale, as a box shows it: plain decimal, no exponent,
// no trailing zeros, the locale's decimal separator (1200 at scale 100 shows "12").
QString BoxValueText(double storedItem, double scale, QChar decimalSeparator);

// A box's text read strictly the locale's way: an optional sign, digits and at most one
// decimal separator, nothing else. Nothing for a lone "-" or two separators.
std::optional<double> LocaleNumber(const QString& text, QChar decimalSeparator);

} // namespace tarn::link
