// Storing a value typed into a settings screen's box while no connection is open: the
// key names the screen and box, the value is scaled into the regulator's units and kept
// in the model until it is sent.
#pragma once

#include "configurator/link/settings_model.h"
#include "configurator/link/transfer/transfer_context.h"

#include <QString>

#include <optional>

namespace tarn::link {

// Key offsets of the screens: the key is the offset plus the box's index.
inline constexpr int SystemConfigKeyOffset = 0;
inline constexpr int AdjustmentsKeyOffset = 6;
inline constexpr int ControlGainKeyOffset = 21;
inline constexpr int ProtectionKeyOffset = 30;

struct TypedValueTarget {
    SettingGroup group;
    int item;
    double scale;
};

// Where a key's value is stored; nothing for a key that stores nothing. Keys 22 to 24
// (the AVR gains) name their own item here, but StoreTextBoxValue stores all three.
std::optional<TypedValueTarget> TypedValueTargetForKey(int key);

// Stores the text's number x the key's scale into the key's item (integers rounded half
// to even, set items kept as doubles). Keys 22, 23 and 24 take the three gain boxes of
// the Control Gain screen instead of the text and store all three. The wait box shows
// for the short pause that follows.
void StoreTextBoxValue(TransferContext& c, int key, const QString& text);

} // namespace tarn::link
