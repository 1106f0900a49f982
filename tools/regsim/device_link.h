// Registers the simulator as port COMn of the machine: <root>/dosdevices/comN, a
// symbolic link to the pseudo-terminal, held under a lock so that two simulators never
// claim one port. A record beside the lock names the link the simulator made (its
// target and the link's own inode), so that a link left behind by a simulator that was
// killed can be told from one a user made: the first is replaced or removed, the second
// (a USB adapter, or the pseudo-terminal of a serial-over-network tool) is never
// touched. The link goes at every end of the simulator that can be caught, a crash
// included.
#pragma once

#include "platform/serial/simulator_link.h"

#include <QLockFile>
#include <QString>

#include <memory>

namespace tarn::regsim {

// The files of port n in a machine root.
using PortFiles = tarn::serial::SimulatorPortFiles;
PortFiles portFilesOf(const QString& root, int port);

// Removes the port's link when a simulator made it and no live simulator holds the
// port: a pseudo-terminal number the kernel hands out again must not stay reachable as
// COMn. Any other link stays. True when a link was removed.
bool removeLeftoverLink(const PortFiles& files);

class DeviceLink {
public:
    DeviceLink() = default;
    ~DeviceLink();
    DeviceLink(const DeviceLink&) = delete;
    DeviceLink& operator=(const DeviceLink&) = delete;

    // The port's link becomes a link to target, replacing one a simulator left behind.
    bool create(const PortFiles& files, const QString& target, QString* error);
    // Removes the link when it is still the one this simulator made.
    void remove();

private:
    PortFiles files_;
    bool linked_ = false;
    std::unique_ptr<QLockFile> lock_;
};

} // namespace tarn::regsim
