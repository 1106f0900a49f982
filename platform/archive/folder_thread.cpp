#include "platform/archive/folder_thread.h"

#include "platform/archive/archive_library.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <thread>

namespace tarn::archive {

namespace {

// Where the system refuses a private working directory (some sandboxes forbid
// unshare), extractions take turns changing the process's one.
std::mutex& sharedDirectoryMutex()
{
    static std::mutex mutex;
    return mutex;
}

int runInSharedDirectory(const std::string& folder, const std::function<int()>& work)
{
    std::lock_guard lock(sharedDirectoryMutex());
    const int previous = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (previous < 0 || ::chdir(folder.c_str()) != 0) {
        if (previous >= 0)
            ::close(previous);
        return VAQ_ERROR_CANNOT_WRITE;
    }
    const int result = work();
    if (::fchdir(previous) != 0 && ::chdir("/") != 0) {
        // Nowhere left to go back to; the process stays where the work ended.
    }
    ::close(previous);
    return result;
}

} // namespace

int runInFolder(const std::string& folder, const std::function<int()>& work)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder, error))
        return VAQ_ERROR_CANNOT_WRITE;

    // An exception must not leave the helper thread, and no error may leave the
    // library's C calls.
    const auto guarded = [&work]() -> int {
        try {
            return work();
        } catch (...) {
            return VAQ_ERROR_GENERAL;
        }
    };
    int result = VAQ_ERROR_GENERAL;
    try {
        std::thread helper([&] {
            if (::unshare(CLONE_FS) != 0) {
                result = runInSharedDirectory(folder, guarded);
                return;
            }
            result = ::chdir(folder.c_str()) == 0 ? guarded() : VAQ_ERROR_CANNOT_WRITE;
        });
        helper.join();
    } catch (const std::system_error&) {
        return VAQ_ERROR_GENERAL;
    }
    return result;
}

} // namespace tarn::archive
