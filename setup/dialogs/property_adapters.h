// Properties of dialog controls read and written by name as text, the way dialog
// rules and design files address them. One text form per type, used both ways:
// booleans "True"/"False", numbers in decimal, enumerations and colours by their
// design-time names, lists as lines joined by CR LF.
#pragma once

#include "setup/dialogs/dialog_control.h"
#include "setup/forms/form_object.h"

#include <optional>

namespace tarn::setup::dialogs {

// The property's text; nullopt when the control has no property of that name.
std::optional<QString> GetControlProperty(const DialogControl& control, const QString& name);
// Writes the property from its text; false when the control has no such property or
// the text does not convert.
bool SetControlProperty(DialogControl& control, const QString& name, const QString& text);
// Applies a property read from a design file; values that do not fit a known property
// are kept as text under their name.
void ApplyDesignProperty(DialogControl& control, const QString& name, const forms::FormValue& value);

// Convenience access for the binding and the handlers.
QString ControlText(const DialogControl& control);           // Caption or Text
void SetControlText(DialogControl& control, const QString& text);
QStringList ControlItems(const DialogControl& control);      // Items or Lines
void SetControlItems(DialogControl& control, const QStringList& items);

} // namespace tarn::setup::dialogs
