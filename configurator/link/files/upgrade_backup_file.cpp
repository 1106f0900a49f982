#include "configurator/link/files/upgrade_backup_file.h"

#include "platform/paths/native_files.h"

#include "configurator/link/common/file_routines.h"
#include "configurator/link/connection/user_storage.h"
#include "platform/files/whole_file.h"
#include "platform/paths/account_part.h"
#include "platform/paths/paths.h"
#include "configurator/link/settings_model.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace tarn::link {
namespace {

const QString Header = QStringLiteral("TarnQ750 settings backup 1");
const QString ReadWord = QStringLiteral("read");
const QString UnreadWord = QStringLiteral("unread");

std::optional<int> keyValue(const QString& line, const QString& key, int low, int high)
{
    if (!line.startsWith(key + QLatin1Char('=')))
        return std::nullopt;
    bool ok = false;
    const int value = line.mid(key.size() + 1).toInt(&ok);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<UpgradeBackup> fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace

QString UpgradeBackupFilePath()
{
    // An account that did not install the suite keeps its own backup (see
    // paths::AccountRoot()).
    const QString common = tarn::paths::specialFolderWindows(tarn::paths::SpecialFolder::CommonAppData);
    const QString file = tarn::paths::CommonDataFileToWrite(common + QStringLiteral("\\Tallis\\TarnQ750\\UpgradeBackup.txt"));
    return file.isEmpty() ? GetCommonAppDataFolder() + QStringLiteral("Tallis/TarnQ750/UpgradeBackup.txt") : file;
}

QByteArray FormatUpgradeBackup(const UpgradeBackup& b)
{
    QStringList lines{Header, QStringLiteral("port=%1").arg(b.commPort),
                      QStringLiteral("model-a=%1").arg(b.unitIsModelA ? 1 : 0),
                      QStringLiteral("firmware=%1").arg(b.firmwareVersion)};
    for (int g = 1; g <= SettingGroupCount; ++g) {
        const SettingGroup group = SettingGroup(g);
        const auto& records = b.saved.records(group);
        for (int item = 1; item <= int(records.size()); ++item)
            lines << QStringLiteral("%1 %2=%3 %4")
                         .arg(UpgradeGroupNames().at(g - 1))
                         .arg(item)
                         .arg(QString::number(double(records[std::size_t(item - 1)].Value), 'g', 9))
                         .arg(b.read.wasRead(group, item) ? ReadWord : UnreadWord);
    }
    return lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

std::optional<UpgradeBackup> ParseUpgradeBackup(const QByteArray& bytes, QString* error)
{
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    if (lines.isEmpty() || !lines.last().isEmpty())
        return fail(error, QStringLiteral("the file does not end with a complete line"));
    lines.removeLast();
    UpgradeBackup b;
    InitSavedSettingsBounds(b.saved);
    b.read.reset(b.saved);
    qsizetype expected = 4;
    for (const auto& group : b.saved.groups)
        expected += qsizetype(group.size());
    if (lines.size() != expected)
        return fail(error, QStringLiteral("it has %1 lines instead of %2").arg(lines.size()).arg(expected));
    if (lines[0] != Header)
        return fail(error, QStringLiteral("line 1 is not the backup's first line"));
    const std::optional<int> port = keyValue(lines[1], QStringLiteral("port"), 1, 255);
    const std::optional<int> modelA = keyValue(lines[2], QStringLiteral("model-a"), 0, 1);
    const std::optional<int> firmware = keyValue(lines[3], QStringLiteral("firmware"), -32768, 32767);
    if (!port || !modelA || !firmware)
        return fail(error, QStringLiteral("lines 2 to 4 do not name the port, the model and the firmware"));
    b.commPort = *port;
    b.unitIsModelA = *modelA == 1;
    b.firmwareVersion = qint16(*firmware);

    static const QRegularExpression record(QStringLiteral(R"(^([A-Z]{3}) (\d{1,2})=(\S{1,20}) (read|unread)$)"));
    int index = 4;
    for (int g = 1; g <= SettingGroupCount; ++g) {
        const SettingGroup group = SettingGroup(g);
        auto& records = b.saved.records(group);
        for (int item = 1; item <= int(records.size()); ++item, ++index) {
            const QRegularExpressionMatch m = record.match(lines[index]);
            bool ok = false;
            const float value = m.hasMatch() ? m.captured(3).toFloat(&ok) : 0.0F;
            if (!m.hasMatch() || m.captured(1) != UpgradeGroupNames().at(g - 1) || m.captured(2).toInt() != item ||
                !ok || !std::isfinite(value))
                return fail(error, QStringLiteral("line %1 is not the record %2 %3")
                                       .arg(index + 1)
                                       .arg(UpgradeGroupNames().at(g - 1))
                                       .arg(item));
            records[std::size_t(item - 1)].Value = value;
            b.read.mark(group, item, m.captured(4) == ReadWord);
        }
    }
    return b;
}

bool WriteUpgradeBackup(const QString& path, const UpgradeBackup& backup, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!CreateFolderPath(folder)) {
        if (error)
            *error = QStringLiteral("the folder %1 cannot be made").arg(folder);
        return false;
    }
    return paths::WriteWholeFileAt(path, FormatUpgradeBackup(backup), error);
}

std::optional<UpgradeBackup> LoadUpgradeBackup(const QString& path, QString* error)
{
    const std::optional<QByteArray> bytes = paths::ReadWholeFileAt(path, UpgradeBackupSizeLimit, error);
    if (!bytes)
        return std::nullopt;
    return ParseUpgradeBackup(*bytes, error);
}

bool UpgradeBackupPending(const QString& path)
{
    return tarn::paths::EntryAt(path).has_value();
}

std::optional<QString> SetUpgradeBackupAside(const QString& path, QString* why)
{
    const QFileInfo info(path);
    // Enough tries for every leftover a user may have let pile up; the rename itself
    // never replaces a name taken meanwhile.
    constexpr int Tries = 1000;
    for (int n = 1; n <= Tries; ++n) {
        const QString name = QStringLiteral("%1.unreadable-%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix());
        const QString aside = info.absolutePath() + QLatin1Char('/') + name;
        if (tarn::paths::EntryAt(aside))
            continue;
        if (!tarn::paths::RenameInFolderAt(path, QFile::encodeName(name), why))
            return std::nullopt;
        return aside;
    }
    if (why)
        *why = QStringLiteral("%1 names beside it are taken").arg(Tries);
    return std::nullopt;
}

} // namespace tarn::link
