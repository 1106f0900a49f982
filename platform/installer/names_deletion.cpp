#include "platform/installer/names_deletion.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tarn::installer {

namespace {

// Beside the calling thread: four deleting together took about half the time one took
// alone, and more took no less than four.
constexpr int kHelpers = 3;
// Fewer names go faster than threads start.
constexpr qsizetype kNamesForHelpers = 64;

} // namespace

bool DeleteNamesInFolder(int folderFd, const QVector<QByteArray>& names,
                         const std::function<void(qint64 gone)>& deleted)
{
    std::atomic<qsizetype> next{0}, gone{0};
    std::atomic<bool> all{true};
    // Deletes the next name not taken yet; false when none is left.
    const auto deleteNext = [&] {
        const qsizetype i = next.fetch_add(1, std::memory_order_relaxed);
        if (i >= names.size())
            return false;
        if (::unlinkat(folderFd, names[i].constData(), 0) != 0 && errno != ENOENT)
            all.store(false, std::memory_order_relaxed);
        gone.fetch_add(1, std::memory_order_relaxed);
        return true;
    };
    std::vector<std::thread> helpers;
    for (int i = 0; names.size() >= kNamesForHelpers && i < kHelpers; ++i) {
        try {
            helpers.emplace_back([&] {
                while (deleteNext()) {
                }
            });
        } catch (const std::system_error&) {
            break; // no thread to spare: the others delete it all
        }
    }
    while (deleteNext())
        if (deleted)
            deleted(gone.load(std::memory_order_relaxed));
    for (std::thread& helper : helpers)
        helper.join();
    if (deleted)
        deleted(names.size());
    return all.load();
}

} // namespace tarn::installer
