// A server library for the installer's SelfReg tests: each registration call appends
// its name to the file that TARN_SELF_REG_LOG names, and fails (answers 1) while
// TARN_SELF_REG_FAIL is set.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

std::int32_t record(const char* call)
{
    const char* path = std::getenv("TARN_SELF_REG_LOG");
    std::FILE* log = path ? std::fopen(path, "a") : nullptr;
    if (!log)
        return 1;
    std::fprintf(log, "%s\n", call);
    std::fclose(log);
    return std::getenv("TARN_SELF_REG_FAIL") ? 1 : 0;
}

} // namespace

extern "C" __attribute__((visibility("default"))) std::int32_t DllRegisterServer()
{
    return record("DllRegisterServer");
}

extern "C" __attribute__((visibility("default"))) std::int32_t DllUnregisterServer()
{
    return record("DllUnregisterServer");
}
