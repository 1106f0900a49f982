// What "Apply Changes" does after a successful run: keeps the setup program and its
// package in the product's engine cache folder (or removes that folder after a
// removal) and registers the product for removal and maintenance.
#pragma once

namespace tarn::setup {

struct EngineContext;

// install: parameter 3 of the command; remove: parameter 4. Does nothing when the
// program gave no engine cache root (InstallerBackEnd::engineCacheRoot).
void UpdateEngineCache(EngineContext& ctx, bool install, bool remove);

} // namespace tarn::setup
