// Registers the simulator as port COMn of the machine: <root>/dosdevices/comN, a
// symbolic link to the pseudo-terminal, held under a lock so that two simulators never
// claim one port. A link that a simulator left behind is replaced; a port that the user
// mapped to a real device is left alone.
#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace tarn::regsim {

class DeviceLink {
public:
    DeviceLink() = default;
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // lockPath guards the port; linkPath becomes a link to target.
    bool create(const QString& linkPath, const QString& target, const QString& lockPath, QString* error);
    // Removes the link when it still points at our target.
    void remove();

private:
    QString linkPath_;
    QString target_;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace tarn::regsim
