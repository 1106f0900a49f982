// Storing a value typed into a settings screen's box while no connection is open: the
// key names the screen and box, whose table row gives the setting; the value is scaled
// into the regulator's units and kept in the model until it is sent.
#pragma once

#include "configurator/screens/screen_traffic.h"
#include "configurator/screens/box_rule.h"

#include <QString>

#include <optional>

namespace tarn::screens {

// Where a key's value is stored; nothing for a key that stores nothing. Keys 22 to 24
// (the AVR gains) name their own item here, but StoreTextBoxValue stores all three.
std::optional<BoxSetting> TypedValueTargetForKey(int key);

// Stores the text's number x the key's scale into the key's item (integers rounded half
// to even, set items kept as doubles). Keys 22, 23 and 24 take the three gain boxes of
// the Control Gain screen instead of the text and store all three. The wait box shows
// for the short pause that follows.
void StoreTextBoxValue(ScreenTraffic& c, int key, const QString& text);

} // namespace tarn::screens
