// What the dialog, component and message commands share: their run's wizard session
// and parameters expanded and then translated.
#pragma once

#include <QString>

namespace tarn::setup {
class CommandCall;
}

namespace tarn::setup::dialogs {

class WizardSession;

// The run's session; a run without the dialog manager reports the command as not
// available in this build.
WizardSession& SessionForCommand(CommandCall& call);
// Parameter k expanded, then replaced by its translation (line localizedLine of the
// block's localizable lines) while a language is active.
QString ExpandedLocalizedParameter(CommandCall& call, int k, int localizedLine);

} // namespace tarn::setup::dialogs
