// How far the unpacking of a package's cabinets has come, told while it runs: the
// cabinet library unpacks a whole cabinet in one call, so another thread looks at the
// bytes that have reached the folder.
#pragma once

#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace tarn::installer {

class UnpackProgress {
public:
    // report(bytes in the folder) is called on a thread of its own every interval while
    // this object lives, never after its destructor has returned.
    UnpackProgress(QString folder, std::function<void(qint64)> report, std::chrono::milliseconds interval);
    ~UnpackProgress();
    UnpackProgress(const UnpackProgress&) = delete;
    UnpackProgress& operator=(const UnpackProgress&) = delete;

    // The bytes of the files in the folder (not below it).
    static qint64 BytesIn(const QString& folder);

private:
    std::mutex lock_;
    std::condition_variable stopped_;
    bool stop_ = false;
    std::thread thread_;
};

} // namespace tarn::installer
