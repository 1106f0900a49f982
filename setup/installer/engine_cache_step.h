// What "Apply Changes" does after a successful run: keeps the setup program, its
// package, instance data, command records and language in the product's engine cache
// folder (or removes that folder after a removal) and registers the product for
// removal and maintenance.
#pragma once

#include "platform/registry/registry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace tarn::setup {

struct EngineContext;

// The cache folder of the product (Windows form, trailing backslash) under the root
// that ALLUSERS names; empty when the program gave no engine cache root or
// REVISIONCODE is no code in braces (a removal deletes the folder whole, so only such
// a code may name it).
QString EngineCacheFolder(EngineContext& ctx);

class PendingCachePackage;

// Whether the package the cache keeps is the one the installer run edits (a new
// instance's); else it is the setup's own, which no edit changes.
bool CachedPackageTakesTheEdits(EngineContext& ctx);

// Starts the copy of the package that UpdateEngineCache keeps, when a successful run
// with these flags keeps one: before the installer runs, and after the package edits
// when the cached package takes them. Null when the run keeps none or the copy cannot
// start; UpdateEngineCache then copies the package itself.
std::unique_ptr<PendingCachePackage> StartCachePackageCopy(EngineContext& ctx, bool install, bool remove);
// The same for the setup program the cache keeps, which no edit changes: it is copied
// beside the installer rather than after it.
std::unique_ptr<PendingCachePackage> StartCacheProgramCopy(EngineContext& ctx, bool install, bool remove);

// The setup program that the product's uninstall registration names: the value
// install: parameter 3 of the command; remove: parameter 4. Does nothing without an
// engine cache folder. `package`: the copy StartCachePackageCopy began, if any. The
// answer names each part of the work that could not be done (also written to the trace
// log); empty when all was.
QStringList UpdateEngineCache(EngineContext& ctx, bool install, bool remove, PendingCachePackage* package = nullptr,
                              PendingCachePackage* program = nullptr);

} // namespace tarn::setup
