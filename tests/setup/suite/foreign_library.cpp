// Another account's library put at the place of the suite's control library: loading it
// is all it takes to run that account's code, so it leaves a mark in the machine root the
// moment it is loaded, and registers as if it were the real one.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

__attribute__((constructor)) void markLoaded()
{
    const char* root = std::getenv("TARN_ROOT");
    if (!root)
        return;
    const std::string mark = std::string(root) + "/foreign-library-loaded";
    const int fd = ::open(mark.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        ::close(fd);
}

} // namespace

extern "C" {

__attribute__((visibility("default"))) std::int32_t DllRegisterServer(void)
{
    return 0;
}

__attribute__((visibility("default"))) std::int32_t DllUnregisterServer(void)
{
    return 0;
}

} // extern "C"
