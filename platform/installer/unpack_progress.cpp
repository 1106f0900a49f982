#include "platform/installer/unpack_progress.h"

#include <QFileInfo>

#include <algorithm>

namespace tarn::installer {

UnpackProgress::UnpackProgress(QString folder, std::function<void(qint64)> report, std::chrono::milliseconds interval)
    : folder_(std::move(folder)), report_(std::move(report))
{
    thread_ = std::thread([this, interval] {
        std::unique_lock guard(lock_);
        while (!stopped_.wait_for(guard, interval, [this] { return stop_; })) {
            guard.unlock();
            report_(bytesIn());
            guard.lock();
        }
    });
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

void UnpackProgress::starting(const QString& name, qint64 size)
{
    qint64 whole = 0;
    {
        std::lock_guard guard(lock_);
        if (!current_.isEmpty())
            whole_ += currentSize_;
        current_ = name;
        currentSize_ = std::max<qint64>(0, size);
        whole = whole_;
    }
    // The file in hand is not begun: told without looking at it, which a package of
    // thousands of small files would do for each.
    report_(whole);
}

qint64 UnpackProgress::bytesIn() const
{
    QString current;
    qint64 whole = 0;
    qint64 limit = 0;
    {
        std::lock_guard guard(lock_);
        current = current_;
        whole = whole_;
        limit = currentSize_;
    }
    if (current.isEmpty())
        return whole;
    // Never more than the file's own size: a name the cabinet holds twice may still
    // stand there whole from before.
    const qint64 onDisk = QFileInfo(folder_ + QLatin1Char('/') + current).size();
    return whole + std::clamp<qint64>(onDisk, 0, limit);
}

} // namespace tarn::installer
