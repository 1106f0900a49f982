// A server library for the installer's SelfReg tests: each registration call appends
// its name to the file that TARN_SELF_REG_LOG names, and fails (answers 1) while the
// variable SELF_REG_FAIL_VARIABLE names is set. Built twice: as the first library (no
// name in its lines, failing with TARN_SELF_REG_FAIL) and as a second one, whose lines
// and variable carry its own name, so that a test tells which library answered.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#ifndef SELF_REG_NAME
#define SELF_REG_NAME ""
#endif
#ifndef SELF_REG_FAIL_VARIABLE
#define SELF_REG_FAIL_VARIABLE "TARN_SELF_REG_FAIL"
#endif

namespace {

std::int32_t record(const char* call)
{
    const char* path = std::getenv("TARN_SELF_REG_LOG");
    std::FILE* log = path ? std::fopen(path, "a") : nullptr;
    if (!log)
        return 1;
    std::fprintf(log, "%s%s\n", SELF_REG_NAME, call);
    std::fclose(log);
    return std::getenv(SELF_REG_FAIL_VARIABLE) ? 1 : 0;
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
