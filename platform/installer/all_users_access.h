// What an install for all users puts into the machine root is read and used by every
// account: besides the modes it makes its files with, the folders on the way to them
// and the machine's registry must let other accounts through, also where an umask kept
// them private when they were made before.
#pragma once

#include <QStringList>

namespace tarn::installer {

// Lets every account read the machine root and pass through each folder from it down
// to the native paths given (the files an install for all users placed below the
// root), and read the registry's database files: read and search rights for group and
// others are added where this account owns the folder or file and they lack them.
// Nothing is followed that is a link; paths outside the root are left alone. Returns
// what could not be opened to everyone, each with its reason.
QStringList OpenToEveryAccount(const QStringList& installedFiles);

} // namespace tarn::installer
