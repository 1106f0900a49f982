// The glass frame component: its margins and switches are kept as properties, but
// there is no glass frame here, so it is never active.
#pragma once

#include "setup/dialogs/dialog_control.h"

#include <optional>

namespace tarn::setup::dialogs {

// name upper-case: GLASSLEFT, GLASSTOP, GLASSRIGHT, GLASSBOTTOM, GLASSENABLED, SHEETOFGLASS
std::optional<QString> GetGlassProperty(const DialogControl& glass, const QString& upperName);
bool SetGlassProperty(DialogControl& glass, const QString& upperName, const QString& text);

} // namespace tarn::setup::dialogs
