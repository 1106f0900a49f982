// The packages of the small-files benchmark: small files (some 200 bytes each) in
// folders nested thirty deep, as real packages nest them, each folder holding the next
// and a hundred files, with one component per file, as packages are usually authored,
// once without and once with a shortcut to each file in the start menu. wixl builds
// them with one component per folder; the components per file are made by rewriting
// the Component, File, FeatureComponents (and Shortcut) tables.
#pragma once

#include <QString>

namespace tarn::bench {

// Builds the packages of `files` files in `folders` folders whose paths are given (an
// empty path: that package is not built) in `folder` (sources, wixl's input and the
// tables rewritten are kept there); false, with the reason on standard error, when a
// tool fails.
bool BuildSmallFilesPackages(const QString& folder, int files, int folders, const QString& perFilePackage,
                             const QString& perFileShortcutsPackage);

} // namespace tarn::bench
