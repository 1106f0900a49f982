// The 64-bit mode switches of the setup program. Scripts written for a 32-bit program
// on 64-bit Windows switch the file-system redirection off and pick a registry view
// around their work. This machine has one file system and one registry for all
// programs, so the switches change nothing outside the engine: they keep their state
// (the view flag, the redirection flag) so scripts and the trace see what they set.
#pragma once

#include <QString>

namespace tarn::setup {

struct EngineContext;

inline constexpr qint32 kKeyWow64_64Key = 256;
inline constexpr qint32 kKeyWow64_32Key = 512;

// A 32-bit program on a 64-bit system would be redirected; here: a 64-bit machine.
bool IsWow64();
void DisableWow64Redirection(EngineContext& ctx);
void RevertWow64Redirection(EngineContext& ctx);
void SelectRegistryView(EngineContext& ctx);
void ResetRegistryView(EngineContext& ctx);
// Empty: this machine keeps no separate 32-bit system folder.
QString GetSystemWow64Folder();
// "X86", "IA64", "AMD64" or "UNKNOWN".
QString GetProcessorArchitecture();

// Both switches around a command's work, undone also when it raises an error.
class Wow64Scope {
public:
    enum What { Redirection = 1, RegistryView = 2, Both = 3 };
    Wow64Scope(EngineContext& ctx, What what);
    ~Wow64Scope();
    Wow64Scope(const Wow64Scope&) = delete;
    Wow64Scope& operator=(const Wow64Scope&) = delete;

private:
    EngineContext& m_ctx;
    What m_what;
};

} // namespace tarn::setup
