// The upgrade backup on disk: the saved settings, which of them were read, which unit
// they were read from and when, kept from the backup until a restore has succeeded, so
// that a crash or a failed reopen after the loader loses nothing.
#pragma once

#include "configurator/link/files/upgrade_state.h"
#include "configurator/link/files/upgrade_unit.h"
#include "configurator/link/saved_settings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

namespace tarn::link {

struct UpgradeBackup {
    int commPort = 1; // the port it was read through; a restore never takes it from here
    bool unitIsModelA = false;
    qint16 firmwareVersion = 0;
    // The unit it was read from; nothing in a file of the first format, which did not
    // name it.
    std::optional<UpgradeUnit> unit;
    QDateTime taken; // UTC, whole seconds; a first-format file's own modification time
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
// A first-format file gets its modification time as the time it was taken.
std::optional<UpgradeBackup> LoadUpgradeBackup(const QString& path, QString* error = nullptr);
// True while a backup waits for a restore that succeeds: something stands at the name,
// whether or not it can be read.
bool UpgradeBackupPending(const QString& path);

// Why an earlier backup is set aside; the word goes into its new name.
enum class AsideReason {
    Unreadable, // "UpgradeBackup.unreadable-N.txt": damaged, a pipe, a link
    OtherUnit,  // "UpgradeBackup.other-unit-N.txt": read from another unit
    NotRestored // "UpgradeBackup.not-restored-N.txt": the engineer chose not to restore it
};

// Gives what stands at `path` a free name of its own beside it, never opening or
// following it, so that a new backup can take the name while the old one is kept for
// whoever wants to look at it. The new path, or nothing with `why`.
std::optional<QString> SetUpgradeBackupAside(const QString& path, AsideReason reason, QString* why);

// The time a backup was taken, as the engineer is shown it (local time).
QString ShownBackupTime(const UpgradeBackup& backup);
// The unit a backup was read from, as the engineer is shown it; a first-format file
// names only its model's kind.
QString ShownBackupUnit(const UpgradeBackup& backup);

} // namespace tarn::link
