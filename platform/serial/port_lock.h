// Keeps a device for one port object. The system's own exclusion does not stop a
// second opener that runs as root, nor a second object in the same program, so a port
// also holds a lock file under <root>/lock/ named after the device's real path: two
// links to the same device share one lock.
#pragma once

#include <QString>

namespace tarn::serial {

class PortLock {
public:
    enum class Result { Locked, Busy, Failed };

    PortLock() = default;
    ~PortLock();
    PortLock(const PortLock&) = delete;
    PortLock& operator=(const PortLock&) = delete;

    // Takes the lock for `devicePath` (an absolute path without links); never waits.
    Result acquire(const QString& devicePath);
    void release();
    // Why acquire() failed.
    QString errorText() const { return errorText_; }

    static QString lockFilePath(const QString& devicePath);

private:
    int fd_ = -1;
    QString errorText_;
};

} // namespace tarn::serial
