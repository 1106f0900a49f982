// A server library whose registration fails with its reason said through Qt's
// messages, as the suite's control library says it.
#include <QDebug>

#include <cstdint>

extern "C" {

__attribute__((visibility("default"))) std::int32_t DllRegisterServer(void)
{
    qWarning().noquote() << "DllRegisterServer: the registry is locked";
    return static_cast<std::int32_t>(0x80004005u);
}

__attribute__((visibility("default"))) std::int32_t DllUnregisterServer(void)
{
    qWarning().noquote() << "DllUnregisterServer: the registry is locked";
    return static_cast<std::int32_t>(0x80004005u);
}

} // extern "C"
