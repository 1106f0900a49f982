/*
 * Keeps the engine's 64-bit mode switches as plain state in the engine context. The redirection
 * flag and the registry view change only when the CPU architecture name contains "64". The
 * redirection flag also needs the context's mode not to equal "Win32", compared without case.
 * Wow64Scope applies the chosen switches in its constructor (view first, then redirection) and
 * undoes them in reverse order in its destructor, so the scope's lifetime marks the work it
 * covers.
 */
#include "setup/system/wow64_mode.h"

#include "setup/engine/engine_context.h"

#include <QSysInfo>

namespace tarn::setup {

namespace {

bool modeIsWin32(const EngineContext& ctx)
{
    return ctx.mode64.compare(QLatin1String("Win32"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool IsWow64()
{
    // True for names such as "x86_64" or "arm64", false for "i386" or "i686".
    return QSysInfo::currentCpuArchitecture().contains(QLatin1String("64"));
}

void DisableWow64Redirection(EngineContext& ctx)
{
    if (IsWow64() && !modeIsWin32(ctx))
        ctx.wow64RedirectionOff = true;
}

void RevertWow64Redirection(EngineContext& ctx)
{
    if (IsWow64() && !modeIsWin32(ctx))
        ctx.wow64RedirectionOff = false;
}

void SelectRegistryView(EngineContext& ctx)
{
    // Example: on a 64-bit machine with mode "win32" the view becomes the 32-bit key, with any
    // other mode the 64-bit key; on a machine whose name lacks "64" it is 0.
    ctx.registryView = !IsWow64() ? 0 : modeIsWin32(ctx) ? kKeyWow64_32Key : kKeyWow64_64Key;
}

void ResetRegistryView(EngineContext& ctx)
{
    // Does not restore the view held before SelectRegistryView: on a 64-bit machine it lands on
    // the 32-bit key whatever the mode.
    ctx.registryView = IsWow64() ? kKeyWow64_32Key : 0;
}

QString GetSystemWow64Folder()
{
    return {};
}

QString GetProcessorArchitecture()
{
    const QString cpu = QSysInfo::currentCpuArchitecture();
    // Only these four names are mapped; any other architecture, "arm64" included, gives "UNKNOWN".
    if (cpu == QLatin1String("x86_64"))
        return QStringLiteral("AMD64");
    if (cpu == QLatin1String("i386") || cpu == QLatin1String("i686"))
        return QStringLiteral("X86");
    if (cpu == QLatin1String("ia64"))
        return QStringLiteral("IA64");
    return QStringLiteral("UNKNOWN");
}

Wow64Scope::Wow64Scope(EngineContext& ctx, What what)
    : m_ctx(ctx), m_what(what)
{
    if (m_what & RegistryView)
        SelectRegistryView(m_ctx);
    if (m_what & Redirection)
        DisableWow64Redirection(m_ctx);
}

Wow64Scope::~Wow64Scope()
{
    if (m_what & Redirection)
        RevertWow64Redirection(m_ctx);
    if (m_what & RegistryView)
        ResetRegistryView(m_ctx);
}

} // namespace tarn::setup
