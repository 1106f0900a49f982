/*
 * Turns an UpgradeBackup into a line-based Latin-1 text file and back, and keeps that file at its
 * fixed place until a restore succeeds. FormatUpgradeBackup writes a header, the port, model kind
 * and firmware, then the unit's identity and time when known, then one line per record in group
 * and item order. ParseUpgradeBackup accepts exactly that shape and nothing else.
 * WriteUpgradeBackup and LoadUpgradeBackup wrap the two with whole-file reads and writes, and
 * SetUpgradeBackupAside renames an old file out of the way so a new backup can take its name.
 */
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
#include <QTimeZone>
#include <QStringList>

#include <cmath>
#include <sys/stat.h>

namespace tarn::link {
namespace {

// The first format did not name the unit nor the time; it is still read, never written.
const QString FirstHeader = QStringLiteral("TarnQ750 settings backup 1");
// The current format adds four lines after the first four: model, style number, firmware and the
// UTC time taken. A file starts with this header only when its UpgradeBackup names a unit.
const QString Header = QStringLiteral("TarnQ750 settings backup 2");
const QStringList UnitKeys{QStringLiteral("unit-model"), QStringLiteral("unit-style"), QStringLiteral("unit-firmware")};
const QString TakenKey = QStringLiteral("taken");
// The Z is literal text, so a parse yields a time without a zone of its own, which
// ParseUpgradeBackup then sets to UTC.
const QString TakenFormat = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'");
const QString ReadWord = QStringLiteral("read");
const QString UnreadWord = QStringLiteral("unread");

// Keeps "key=number" only when the whole rest is an integer within low..high; for example "port=0"
// and "port=3x" both give nothing against the port's range of 1 to 255.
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

// A unit text as FormatUpgradeBackup writes it: printable ASCII, no blank at either
// end, within the limit (an empty text stands for a field the unit did not tell).
std::optional<QString> keyText(const QString& line, const QString& key)
{
    if (!line.startsWith(key + QLatin1Char('=')))
        return std::nullopt;
    const QString text = line.mid(key.size() + 1);
    if (text.size() > UpgradeUnitTextLimit || text != text.trimmed())
        return std::nullopt;
    for (QChar ch : text)
        if (ch.unicode() < 0x20 || ch.unicode() >= 0x7F)
            return std::nullopt;
    return text;
}

// Stores why in error when the caller asked for it and returns nothing, so each check can end with
// return fail(...).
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
    // When this yields no file name, the backup goes under the common application data folder
    // instead, with forward slashes.
    const QString file = tarn::paths::CommonDataFileToWrite(common + QStringLiteral("\\Tallis\\TarnQ750\\UpgradeBackup.txt"));
    return file.isEmpty() ? GetCommonAppDataFolder() + QStringLiteral("Tallis/TarnQ750/UpgradeBackup.txt") : file;
}

QByteArray FormatUpgradeBackup(const UpgradeBackup& b)
{
    // The header follows whether a unit is known, because the parser expects four heading lines
    // after the old header and eight after the new one.
    QStringList lines{b.unit ? Header : FirstHeader, QStringLiteral("port=%1").arg(b.commPort),
                      QStringLiteral("model-a=%1").arg(b.unitIsModelA ? 1 : 0),
                      QStringLiteral("firmware=%1").arg(b.firmwareVersion)};
    if (b.unit)
        lines << UnitKeys[0] + QLatin1Char('=') + b.unit->model << UnitKeys[1] + QLatin1Char('=') + b.unit->styleNumber
              << UnitKeys[2] + QLatin1Char('=') + b.unit->firmware
              << TakenKey + QLatin1Char('=') + b.taken.toUTC().toString(TakenFormat);
    // Records go out group by group and item by item from 1, the order the parser checks line by
    // line. Each value is written with nine significant digits, enough for a float to read back
    // unchanged, and each line ends with whether the value came from the regulator.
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
    // Every line, the last too, ends in CR LF; the parser rejects a file whose final line lacks
    // it, which tells a cut-off file from a whole one.
    return lines.join(QStringLiteral("\r\n")).toLatin1() + "\r\n";
}

std::optional<UpgradeBackup> ParseUpgradeBackup(const QByteArray& bytes, QString* error)
{
    // Latin-1 maps every byte to a character, so decoding never fails. A file ending in CR LF
    // splits into its lines plus one empty element. An empty file gives one empty element, which
    // is removed, leaving no lines and failing the count check below.
    QStringList lines = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    if (lines.isEmpty() || !lines.last().isEmpty())
        return fail(error, QStringLiteral("the file does not end with a complete line"));
    lines.removeLast();
    UpgradeBackup b;
    // The record shape comes from the range table, not from the file, so the line count can be
    // checked against it before any line is read.
    InitSavedSettingsBounds(b.saved);
    b.read.reset(b.saved);
    const bool namesUnit = !lines.isEmpty() && lines[0] == Header;
    // For example, a table of 300 records expects 304 lines in the first format and 308 in the
    // second.
    const int heading = namesUnit ? 8 : 4;
    qsizetype expected = heading;
    for (const auto& group : b.saved.groups)
        expected += qsizetype(group.size());
    if (lines.size() != expected)
        return fail(error, QStringLiteral("it has %1 lines instead of %2").arg(lines.size()).arg(expected));
    // A file with the new header has already passed this point; any other first line must be the
    // old header.
    if (!namesUnit && lines[0] != FirstHeader)
        return fail(error, QStringLiteral("line 1 is not the backup's first line"));
    const std::optional<int> port = keyValue(lines[1], QStringLiteral("port"), 1, 255);
    const std::optional<int> modelA = keyValue(lines[2], QStringLiteral("model-a"), 0, 1);
    const std::optional<int> firmware = keyValue(lines[3], QStringLiteral("firmware"), -32768, 32767);
    if (!port || !modelA || !firmware)
        return fail(error, QStringLiteral("lines 2 to 4 do not name the port, the model and the firmware"));
    b.commPort = *port;
    b.unitIsModelA = *modelA == 1;
    b.firmwareVersion = qint16(*firmware);
    if (namesUnit) {
        const std::optional<QString> model = keyText(lines[4], UnitKeys[0]);
        const std::optional<QString> style = keyText(lines[5], UnitKeys[1]);
        const std::optional<QString> version = keyText(lines[6], UnitKeys[2]);
        // A missing key gives an invalid time, which is rejected together with the unit lines
        // below.
        const QDateTime taken = lines[7].startsWith(TakenKey + QLatin1Char('='))
            ? QDateTime::fromString(lines[7].mid(TakenKey.size() + 1), TakenFormat)
            : QDateTime();
        // An empty style or firmware is allowed, as a field the unit did not tell, but the model
        // must be named.
        if (!model || model->isEmpty() || !style || !version || !taken.isValid())
            return fail(error, QStringLiteral("lines 5 to 8 do not name the unit and the time"));
        b.unit = UpgradeUnit{*model, *style, *version};
        // Rebuilt in UTC because the parsed time carries no zone of its own.
        b.taken = QDateTime(taken.date(), taken.time(), QTimeZone::utc());
    }

    // Three capitals, an item of one or two digits, a value of up to 20 non-blank characters and
    // the read mark, with nothing else on the line.
    static const QRegularExpression record(QStringLiteral(R"(^([A-Z]{3}) (\d{1,2})=(\S{1,20}) (read|unread)$)"));
    int index = heading;
    for (int g = 1; g <= SettingGroupCount; ++g) {
        const SettingGroup group = SettingGroup(g);
        auto& records = b.saved.records(group);
        for (int item = 1; item <= int(records.size()); ++item, ++index) {
            const QRegularExpressionMatch m = record.match(lines[index]);
            bool ok = false;
            const float value = m.hasMatch() ? m.captured(3).toFloat(&ok) : 0.0F;
            // The group name and item must be the ones expected at this position, so a record that
            // is missing, repeated or out of order fails. A value that is not finite is refused
            // too.
            if (!m.hasMatch() || m.captured(1) != UpgradeGroupNames().at(g - 1) || m.captured(2).toInt() != item ||
                !ok || !std::isfinite(value))
                return fail(error, QStringLiteral("line %1 is not the record %2 %3")
                                       .arg(index + 1)
                                       .arg(UpgradeGroupNames().at(g - 1))
                                       .arg(item));
            records[std::size_t(item - 1)].Value = value;
            // The pattern allows only the two words, so anything but read is unread here.
            b.read.mark(group, item, m.captured(4) == ReadWord);
        }
    }
    return b;
}

bool WriteUpgradeBackup(const QString& path, const UpgradeBackup& backup, QString* error)
{
    const QString folder = QFileInfo(path).absolutePath();
    // No write is tried when the folder cannot be made, and the error names the folder rather than
    // the file.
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
    std::optional<UpgradeBackup> backup = ParseUpgradeBackup(*bytes, error);
    // A first-format file carries no time, so the file's modification time is used instead. When
    // that cannot be read, taken stays invalid and ShownBackupTime says an unknown date.
    if (backup && !backup->unit) {
        if (const std::optional<struct stat> entry = tarn::paths::EntryAt(path))
            backup->taken = QDateTime::fromSecsSinceEpoch(entry->st_mtime, QTimeZone::utc());
    }
    return backup;
}

bool UpgradeBackupPending(const QString& path)
{
    return tarn::paths::EntryAt(path).has_value();
}

std::optional<QString> SetUpgradeBackupAside(const QString& path, AsideReason reason, QString* why)
{
    const QFileInfo info(path);
    const QString word = reason == AsideReason::Unreadable ? QStringLiteral("unreadable")
        : reason == AsideReason::OtherUnit                 ? QStringLiteral("other-unit")
                                                           : QStringLiteral("not-restored");
    // Enough tries for every leftover a user may have let pile up; the rename itself
    // never replaces a name taken meanwhile.
    constexpr int Tries = 1000;
    // Numbers are tried from 1 upward and the first free name is taken: with
    // UpgradeBackup.not-restored-1.txt already present, a NotRestored file becomes
    // UpgradeBackup.not-restored-2.txt.
    for (int n = 1; n <= Tries; ++n) {
        const QString name = QStringLiteral("%1.%2-%3.%4").arg(info.completeBaseName(), word).arg(n).arg(info.suffix());
        const QString aside = info.absolutePath() + QLatin1Char('/') + name;
        if (tarn::paths::EntryAt(aside))
            continue;
        // Only the bare name is passed, so the entry stays in its own folder. A failed rename ends
        // the search rather than trying the next number.
        if (!tarn::paths::RenameInFolderAt(path, QFile::encodeName(name), why))
            return std::nullopt;
        return aside;
    }
    if (why)
        *why = QStringLiteral("%1 names beside it are taken").arg(Tries);
    return std::nullopt;
}

QString ShownBackupTime(const UpgradeBackup& backup)
{
    // Shown to the minute in local time, while the file keeps seconds in UTC.
    return backup.taken.isValid() ? backup.taken.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"))
                                  : QStringLiteral("an unknown date");
}

QString ShownBackupUnit(const UpgradeBackup& backup)
{
    if (backup.unit)
        return DescribeUnit(*backup.unit);
    // Without a named unit, only the model kind recorded in the file is known.
    return backup.unitIsModelA ? QStringLiteral("a Tarn Q750-A unit the file does not name")
                               : QStringLiteral("a Tarn Q750 unit the file does not name");
}

} // namespace tarn::link
