// The archive library ships beside every setup program under one name; the engine
// cache and a light-mode setup take a copy of it along.
#pragma once

namespace tarn::setup {

inline constexpr char kArchiveLibraryName[] = "libvaq.so";

} // namespace tarn::setup
