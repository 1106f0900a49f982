// Everything the upgrade backup and restore work with, by reference.
#pragma once

#include <QString>

namespace tarn::link {

struct ConnectionState;
struct LinkState;
struct UpgradeState;
class PortHolder;
class RegulatorLink;
class WaitBoxService;

// The two windows the backup and restore show.
class UpgradeDialogs {
public:
    virtual ~UpgradeDialogs() = default;
    // The Communications dialog, modal, while ConnectionState::UpgradeMode is set: it
    // picks the port (clearing UpgradeAborted) or is cancelled (setting it).
    virtual void ShowCommunicationsDialog() = 0;
    // "Error Uploading Firmware", modal.
    virtual void ShowSettingsError() = 0;
};

struct UpgradeContext {
    LinkState& link;
    ConnectionState& connection;
    UpgradeState& upgrade;
    PortHolder& holder;
    RegulatorLink& exchange;
    WaitBoxService& waitBox;
    UpgradeDialogs& dialogs;
    QString backupFilePath; // where the backup is kept until a restore succeeded
};

} // namespace tarn::link
