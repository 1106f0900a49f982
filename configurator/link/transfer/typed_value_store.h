// Storing a value typed while no connection is open: the number is scaled into the
// regulator's units and kept in the model until it is sent.
#pragma once

#include "configurator/link/settings_model.h"

#include <QString>

namespace tarn::link {

struct LinkState;

// Stores the text's number x scale into the item (integer groups rounded half to even,
// set items kept as doubles). The product is taken through its decimal text, so that a
// typed 1.015 at scale 100 is stored as 102.
void StoreTypedValue(LinkState& s, SettingGroup group, int item, double scale, const QString& text);

} // namespace tarn::link
