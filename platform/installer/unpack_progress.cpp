#include "platform/installer/unpack_progress.h"

#include <QDirIterator>
#include <QFileInfo>

namespace tarn::installer {

UnpackProgress::UnpackProgress(QString folder, std::function<void(qint64)> report, std::chrono::milliseconds interval)
    : thread_([this, folder = std::move(folder), report = std::move(report), interval] {
        std::unique_lock guard(lock_);
        while (!stopped_.wait_for(guard, interval, [this] { return stop_; })) {
            guard.unlock();
            report(BytesIn(folder));
            guard.lock();
        }
    })
{
}

UnpackProgress::~UnpackProgress()
{
    {
        std::lock_guard guard(lock_);
        stop_ = true;
    }
    stopped_.notify_all();
    thread_.join();
}

qint64 UnpackProgress::BytesIn(const QString& folder)
{
    qint64 bytes = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

} // namespace tarn::installer
