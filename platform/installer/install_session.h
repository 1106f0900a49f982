// One installation, change or removal of a product, run from start to end: reads the
// package, chooses features and components, removes what is no longer chosen, installs
// files, registry values and shortcuts, and records the product. Every change goes
// through a journal, so that a cancel or a failure leaves the machine as it was.
#pragma once

#include "platform/installer/installer.h"

#include <functional>

namespace tarn::installer {

// Sends one message to the handler and the log; the answer as the handler gives it.
using Messenger = std::function<int(unsigned type, const QString& text)>;

// patch: the package is a patch of the installed product (Installer::applyPatch).
unsigned runInstallSession(const QString& packagePath, const PropertyList& properties, bool patch,
                           const Messenger& send);

} // namespace tarn::installer
