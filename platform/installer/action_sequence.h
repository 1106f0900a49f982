// The order of the actions a run carries out: each at its place in the package's own
// InstallExecuteSequence, or, where the package does not list it (wixl writes only the
// actions of the tables it knows), at the place the standard sequence gives it. The
// removing actions of the standard sequence come before the installing ones, in the
// reverse order of what they undo (registry values, file types, INI values, shortcuts,
// environment, copies, files, folders), so a removal takes things away in that order.
#pragma once

#include "platform/installer/package_model.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace tarn::installer {

// `actions` in the order a run carries them out: by the package's number, else the
// standard one; actions of the same number keep the standard order between them. The
// removal of empty folders comes after the removal of files wherever a package numbers
// it: the files' removal must go first, or the folders it empties would stay.
QStringList ActionsInSequence(const QVector<ActionRow>& packageSequence, const QStringList& actions);

} // namespace tarn::installer
