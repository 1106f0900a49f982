/*
 * Turns the bytes of an upgrade file into items. The bytes are split into lines. The first line is
 * unscrambled with the header key and must carry the file mark in its first comma field and a
 * usable count in its second. Each following line, up to that count, is unscrambled with the odd
 * or even item key in turn and split into three fields. readUpgradeFile only adds a bounded
 * whole-file read and the reason for a refusal.
 */
#include "loader/upgrade_file.h"

#include "platform/paths/native_files.h"

#include "configurator/link/common/text_routines.h"
#include "platform/files/whole_file.h"
#include "loader/scramble_line.h"

#include <QRegularExpression>

#include <cmath>
#include <optional>

namespace tarn::loader {
namespace {

QList<QByteArray> splitLines(const QByteArray& content)
{
    QList<QByteArray> lines = content.split('\n');
    // A final LF leaves an empty last piece, which is dropped: "a\nb\n" gives two lines, not
    // three.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

// The count is read like a number typed by a person ("12", " 12 items");
// one that does not fit a 16-bit count makes the header unusable.
std::optional<int> itemCount(const QString& field)
{
    // Every part of the pattern is optional, so it always matches, and the capture can be empty.
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*([-+]?\\d*\\.?\\d*)"));
    const QString digits = leadingNumber.match(field).captured(1);
    bool ok = false;
    const double value = digits.toDouble(&ok);
    // A field with no leading number, such as "abc" or "", reads as zero. The header is then valid
    // with no items.
    if (!ok)
        return 0;
    // Under the default rounding mode a tie goes to the even value, so "2.5" gives 2; "40000" is
    // out of range and gives no count.
    const double rounded = std::nearbyint(value);
    if (rounded < -32768.0 || rounded > 32767.0)
        return std::nullopt;
    return int(rounded);
}

QString field(const QString& text, int n)
{
    return tarn::link::GetDelimitedField(text, QStringLiteral(","), n);
}

} // namespace

UpgradeFileContent parseUpgradeFile(const QByteArray& content, const ScramblerKeys& keys)
{
    UpgradeFileContent result;
    const QList<QByteArray> lines = splitLines(content);
    // Empty content is not valid, and `unreadable` stays empty.
    if (lines.isEmpty())
        return result;

    const QString header = QString::fromLatin1(ScrambleLine(lines.at(0), keys.header, keys.step));
    if (field(header, 0) != kUpgradeFileMark)
        return result;
    const std::optional<int> count = itemCount(field(header, 1));
    if (!count)
        return result;

    // The header alone makes the file valid, even when no items follow.
    result.valid = true;
    const int present = int(lines.size()) - 1;
    // A count of 5 with only 3 item lines reads 3 items; a zero or negative count reads none.
    const int wanted = std::min(*count, present);
    for (int i = 1; i <= wanted; ++i) {
        const QByteArray& key = (i % 2 == 1) ? keys.oddItem : keys.evenItem;
        const QString line = QString::fromLatin1(ScrambleLine(lines.at(i), key, keys.step));
        result.items.append({field(line, 0), field(line, 1), field(line, 2)});
    }
    return result;
}

UpgradeFileContent readUpgradeFile(const QString& path, const ScramblerKeys& keys)
{
    QString why;
    // On failure `why` holds the read's reason, which is joined with the path for the caller.
    const std::optional<QByteArray> content = tarn::paths::ReadWholeFileAt(path, kUpgradeFileSizeLimit, &why);
    if (!content) {
        UpgradeFileContent refused;
        refused.unreadable = tarn::paths::ReasonAfterPath(path, why);
        return refused;
    }
    return parseUpgradeFile(*content, keys);
}

} // namespace tarn::loader
