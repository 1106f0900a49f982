// Whether the folder typed into a page's destination folder box (an edit box with Tag 2)
// can take an installation: Next refuses one the installation itself would refuse, so
// that the user learns it on the page, not after the progress page has failed.
#pragma once

#include <QString>

namespace tarn::setup::dialogs {

class PoolTemplate;

// Why the typed folder cannot take an installation: it is no full Windows path with a
// drive letter ("C:\..."), or the installation's own rule for the places it writes
// refuses it (outside the machine root, reached through another account's link).
// Empty when it can.
QString WhyDestinationRefused(const QString& typedFolder);

// Checks each visible destination folder box of the page; for the first one refused,
// shows the reason in a box, puts the focus back into it and returns true.
bool RefuseUnusableDestination(PoolTemplate& form);

} // namespace tarn::setup::dialogs
