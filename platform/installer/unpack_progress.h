// How far the unpacking of a package's cabinets has come, told while it runs: the
// cabinet library unpacks a whole cabinet in one call, telling only when it starts each
// file, so another thread looks at the bytes the file in hand has reached meanwhile.
// The files before it are whole: their sizes are counted once, so that telling costs
// the same whatever the number of files unpacked before.
#pragma once

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tarn::installer {

class UnpackProgress {
public:
    // report(bytes unpacked into the folder) is called by starting() and, on a thread
    // of its own, every interval while this object lives, never after its destructor
    // has returned.
    UnpackProgress(QString folder, std::function<void(qint64)> report, std::chrono::milliseconds interval);
    ~UnpackProgress();
    UnpackProgress(const UnpackProgress&) = delete;
    UnpackProgress& operator=(const UnpackProgress&) = delete;

    // The library starts to unpack the file `name` (in the folder) of `size` bytes: the
    // one it unpacked before is whole.
    void starting(const QString& name, qint64 size);
    // The whole files' bytes and those the file in hand has on disk so far.
    qint64 bytesIn() const;

private:
    const QString folder_;
    const std::function<void(qint64)> report_;
    mutable std::mutex lock_;
    std::condition_variable stopped_;
    bool stop_ = false;
    qint64 whole_ = 0;     // the bytes of the files unpacked before the one in hand
    QString current_;      // the file in hand (empty before the first)
    qint64 currentSize_ = 0;
    std::thread thread_;
};

} // namespace tarn::installer
