// The link a regulator simulator makes for port COMn in a machine root: <root>/
// dosdevices/comN to its pseudo-terminal, held under a lock while the simulator runs,
// with a record beside the lock naming the link's target and the link's own inode. The
// record tells a simulator's link from one a user made (to a USB adapter, or to the
// pseudo-terminal of a serial-over-network tool), and the lock tells a live simulator
// from one that was killed: the pseudo-terminal number of a dead simulator is handed
// out again by the kernel, so its link must not reach whatever has that number now.
#pragma once

#include <QString>

#include <optional>

namespace tarn::serial {

struct SimulatorPortFiles {
    QString link;   // <root>/dosdevices/comN
    QString lock;   // <root>/regsim/comN.lock, held while a simulator serves the port
    QString record; // <root>/regsim/comN.link, what the last simulator linked
};
SimulatorPortFiles SimulatorPortFilesOf(const QString& root, int port);

struct SimulatorLinkRecord {
    QString target;
    quint64 inode = 0;
};

// The inode of the symbolic link itself; nullopt when the path is no link.
std::optional<quint64> SymbolicLinkInode(const QString& path);
bool WriteSimulatorLinkRecord(const QString& path, const SimulatorLinkRecord& record);

// Whether the port's link is the very one a simulator made: the record names its
// target and inode, so a link a user put in its place, even to the same pseudo-
// terminal, is not taken for it.
bool IsSimulatorLink(const SimulatorPortFiles& files);
// A simulator's link that no live simulator serves any more.
bool IsStaleSimulatorLink(const SimulatorPortFiles& files);

} // namespace tarn::serial
