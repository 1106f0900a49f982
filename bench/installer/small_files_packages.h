// The packages of the small-files benchmark: small files (some 200 bytes each) in a tree
// of nested folders, each folder holding three more and a hundred files, built by wixl
// with one component per folder; the same package with one component per file is
// made from it by rewriting its Component, File and FeatureComponents tables, so that
// the two differ in their components alone.
#pragma once

#include <QString>

namespace tarn::bench {

enum class ComponentLayout { PerFolder, PerFile };

// Builds both packages of `files` files in `folder` (sources, wixl's input and the
// tables rewritten are kept there); false, with the reason on standard error, when a
// tool fails.
bool BuildSmallFilesPackages(const QString& folder, int files, int folders, const QString& perFolderPackage,
                             const QString& perFilePackage);

} // namespace tarn::bench
