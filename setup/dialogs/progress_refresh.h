// The current dialog's progress controls brought up to date from the progress store
// or from the values given: the bar and gauge with Tag 1, bars with Tag 100 that
// follow a variable, the progress text, and the labels and buttons whose design text
// holds variables.
#pragma once

#include <QString>

namespace tarn::setup::dialogs {

class WizardSession;

void RefreshProgressControls(WizardSession& session, const QString& text, qint64 position, qint64 maximum,
                             qint64 minimum);

} // namespace tarn::setup::dialogs
