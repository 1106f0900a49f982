// The upgrade backup on disk: the saved settings, which of them were read, and what the
// restore needs to reach the regulator again, kept from the backup until a restore has
// succeeded, so that a crash or a failed reopen after the loader loses nothing.
#pragma once

#include "configurator/link/files/upgrade_state.h"
#include "configurator/link/saved_settings.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarn::link {

struct UpgradeBackup {
    int commPort = 1;
    bool unitIsModelA = false;
    qint16 firmwareVersion = 0;
    SavedSettings saved; // Values as read; the bounds are the range table's
    SavedRecordMarks read;
};

// A backup holds a few hundred short records: a few kilobytes.
inline constexpr qint64 UpgradeBackupSizeLimit = 256 * 1024;

// <common application data>/Tallis/TarnQ750/UpgradeBackup.txt
QString UpgradeBackupFilePath();

QByteArray FormatUpgradeBackup(const UpgradeBackup& backup);
// The whole file or nothing: every record once, in order, each a finite number.
std::optional<UpgradeBackup> ParseUpgradeBackup(const QByteArray& bytes, QString* error = nullptr);

// Written whole or not at all, its folder made when missing.
bool WriteUpgradeBackup(const QString& path, const UpgradeBackup& backup, QString* error = nullptr);
std::optional<UpgradeBackup> LoadUpgradeBackup(const QString& path, QString* error = nullptr);
// True while a backup waits for a restore that succeeds: something stands at the name,
// whether or not it can be read.
bool UpgradeBackupPending(const QString& path);

// Gives what stands at `path` (a backup that cannot be read: damaged, a pipe, a link)
// a free name of its own beside it, never opening or following it, so that a new backup
// can take the name while the old one is kept for whoever wants to look at it. The new
// path, or nothing with `why`.
std::optional<QString> SetUpgradeBackupAside(const QString& path, QString* why);

} // namespace tarn::link
