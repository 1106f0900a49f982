// The calling convention of run-time plug-in libraries. A plug-in is a shared library
// that exports "RunTimeExecute"; it gets the script variables as comma text and the
// command's parameter text, may report progress, and hands back the new variables.
// It is called twice: first with no buffer to learn the length of its answer, then
// with a buffer one byte longer to receive it.
#pragma once

#include <QString>

#include <cstdint>

namespace tarn::setup {

extern "C" {
// (position, text) -> 1 to go on, 0 to stop.
using PluginProgressFn = std::int32_t (*)(std::int32_t position, const char* text);
// (parent window, state text, parameter text, progress, plug-in value, output buffer)
// -> length of the answer without its terminating zero, or -1 for failure.
using RunTimeExecuteFn = std::int32_t (*)(std::intptr_t parent, const char* state, const char* parameters,
                                          PluginProgressFn progress, std::int32_t* value, char* buffer);
}

inline constexpr const char* kPluginEntryPoint = "RunTimeExecute";

// Loads the library by its absolute path, makes both calls and frees it again. Returns
// the first call's result; -1 also when the library cannot be loaded, lacks the entry
// point or raises. The answer is read only up to the buffer's end, which is always
// terminated, whatever the plug-in wrote or claimed; it stays as it was when the second
// call raises. Texts pass as Windows-1252.
std::int32_t RunPluginLibrary(std::intptr_t parent, const QString& nativeLibraryPath, const QString& state,
                              const QString& parameters, PluginProgressFn progress, std::int32_t* value,
                              QString& result, QString* failure = nullptr);

} // namespace tarn::setup
