// Prepares a dialog before each showing: texts restored from their design texts,
// translated and expanded; controls bound to the script variables their Hint names;
// the roles their Tag selects (support files, progress, feature tree, default paths);
// the event handlers of their class attached. Releasing detaches the handlers again.
#pragma once

#include <QString>

namespace tarn::setup::dialogs {

class WizardSession;
class PoolTemplate;
class DialogControl;

void PrepareDialog(WizardSession& session, const QString& key);
void ReleaseDialog(WizardSession& session, const QString& key);

// The deepest existing folder of the expanded TARGETDIR (backslashes collapsed).
QString DeepestTargetFolder(WizardSession& session);

// The common text treatment: record, restore the design text, translate or expand.
void PrepareControlText(WizardSession& session, PoolTemplate& form, DialogControl& control);

} // namespace tarn::setup::dialogs
