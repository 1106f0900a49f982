// The package edits of a run carried out on a copy of the package that leaves its
// payload streams (cabinets, binaries) out, and the streams the edits changed put back
// into the package. A package of hundreds of megabytes is then edited at the cost of
// its tables, not of its bytes.
#pragma once

#include <QString>

#include <functional>

namespace tarn::setup {

// Calls `edits` with the path of the payload-free copy and puts what it changed into
// the package. Where the package cannot be handled so (no compound file this code
// changes, edits that add or drop streams, a copy that cannot be written), `edits`
// runs on the package itself, as the database library does it. The reason for that
// goes to *note (empty when the copy was used).
void EditPackageThroughCopy(const QString& packageNative, const std::function<void(const QString&)>& edits,
                            QString* note);

} // namespace tarn::setup
