/*
 * Turns the settings model into the fixed-layout text file and checks such a file on the way back.
 * FormatSettingsFile writes a quoted version line, then, for each group in SettingsFileGroups
 * order, a quoted group word followed by one number per item, and finally the quoted trailer.
 * CheckSettingsFile walks the same order over a file's lines, testing the version, the line count,
 * each group word, each number's form and range, and the trailer. It stops at the first fault with
 * a verdict and a message, and only a file that passes every test yields a changed copy of the
 * model.
 */
#include "configurator/link/files/settings_file_format.h"

#include "configurator/link/common/number_routines.h"
#include "configurator/link/defaults/settings_defaults.h"

#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarn::link {
namespace {

// Every written line ends with CR LF; fileLines strips both back off when reading.
const QByteArray LineEnd = QByteArrayLiteral("\r\n");

QByteArray quoted(const QString& text)
{
    return '"' + text.toLatin1() + '"' + LineEnd;
}

QString numberText(SettingGroup group, double value)
{
    // Groups other than Set are written as whole numbers, with the fraction cut toward zero, so
    // 12.7 becomes "12" and -12.7 becomes "-12".
    if (group != SettingGroup::Set)
        return QString::number(qint64(value));
    if (value == 0)
        return QStringLiteral("0"); // never "-0"
    // Set values take the shortest text that reads back to the same double, so 0.5 gives "0.5" and
    // 1200 gives "1200".
    return QString::number(value, 'f', QLocale::FloatingPointShortest);
}

// The set items the screens hold at fixed values, whatever a file says.
struct FixedSetItem {
    int item;
    double value;
};
// These six pairs are applied only after the whole file has passed, so these set items always take
// these values in an accepted file, whatever the file holds for them.
constexpr std::array<FixedSetItem, 6> FixedSetItems{{{7, 0}, {8, 300}, {11, -1000}, {12, 1000}, {15, -600}, {16, 600}}};

// Splits at LF, dropping the CR before it; the line break after the last line ends
// that line and starts no new one.
QStringList fileLines(const QString& text)
{
    // An empty text gives no lines at all rather than one empty line.
    if (text.isEmpty())
        return {};
    QStringList lines = text.split(QLatin1Char('\n'));
    // For example, "a\r\nb\r\n" splits into "a\r", "b\r" and ""; the last is dropped and the CRs
    // are chopped, leaving "a" and "b".
    if (text.endsWith(QLatin1Char('\n')))
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

// A version part as a number; a run of digits too long for any version stays large
// rather than overflowing.
int versionNumber(const QString& text)
{
    return int(std::clamp(LeadingNumber(text), -1e6, 1e6));
}

int versionField(const QString& version, int field)
{
    // Field 0 is the text before the first point and field 1 the text between the first and second
    // points; "1.06.04.03.02" gives "1" and "06" to versionNumber.
    return versionNumber(version.section(QLatin1Char('.'), field, field));
}

std::optional<double> parseNumber(SettingGroup group, const QString& text)
{
    // The whole pattern allows an optional minus and 1 to 10 digits. The decimal pattern allows up
    // to 20 digits on each side of a point, with a leading point allowed, so ".5" and "-3." pass
    // but "1e3", "+1" or a text with blanks do not.
    static const QRegularExpression whole(QStringLiteral(R"(^-?\d{1,10}$)"));
    static const QRegularExpression decimal(QStringLiteral(R"(^-?(\d{1,20}(\.\d{0,20})?|\.\d{1,20})$)"));
    const bool isSet = group == SettingGroup::Set;
    if (!(isSet ? decimal : whole).match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = text.toDouble(&ok); // QString::toDouble reads "." whatever the locale
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString numberOf(double value)
{
    // Ten significant digits let the qint32 limits, such as 2147483647, appear whole in messages
    // rather than in exponent form.
    return QString::number(value, 'g', 10);
}

} // namespace

QString SettingsFileVersionText(const BuildVersion& build)
{
    // The layout number is padded to two digits, so 2 becomes "02"; CheckSettingsFile reads those
    // last two characters back.
    return QStringLiteral("%1.%2.%3.%4.%5")
        .arg(build[0], build[1], build[2], build[3], QStringLiteral("%1").arg(SettingsFileLayout, 2, 10, QLatin1Char('0')));
}

const std::array<SettingGroup, 8>& SettingsFileGroups()
{
    using G = SettingGroup;
    // The writer and the checker both walk this list, so its order is the file's order.
    static const std::array<SettingGroup, 8> groups{G::Cnf, G::Sys, G::Set, G::Cnt, G::Lim, G::Reg, G::Prt, G::Vpf};
    return groups;
}

QByteArray FormatSettingsFile(const UnitSettings& settings, const BuildVersion& build)
{
    QByteArray out = quoted(SettingsFileVersionText(build));
    for (const SettingGroup group : SettingsFileGroups()) {
        out += quoted(GroupWord(group).toLower());
        for (int item = 1; item <= ItemCount(group); ++item)
            out += numberText(group, settings.item(group, item).value_or(0)).toLatin1() + LineEnd;
    }
    out += quoted(SettingsFileTrailer);
    return out;
}

FileItem ReadFileItem(const QString& line)
{
    qsizetype at = 0;
    while (at < line.size() && (line[at] == QLatin1Char(' ') || line[at] == QLatin1Char('\t')))
        ++at;
    FileItem item;
    // A quoted item runs to the closing quote, and its rest is what follows; `"cnf",x` gives the
    // text cnf and the rest ",x". With no closing quote, the text runs to the end of the line and
    // the rest is empty.
    if (at < line.size() && line[at] == QLatin1Char('"')) {
        const qsizetype close = line.indexOf(QLatin1Char('"'), at + 1);
        item.quoted = true;
        item.text = close < 0 ? line.mid(at + 1) : line.mid(at + 1, close - at - 1);
        item.rest = close < 0 ? QString() : line.mid(close + 1);
        return item;
    }
    const qsizetype comma = line.indexOf(QLatin1Char(','), at);
    item.text = comma < 0 ? line.mid(at) : line.mid(at, comma - at);
    // The rest keeps the comma, so "12,3" gives the text "12" and the rest ",3", which
    // CheckSettingsFile refuses as a value with something behind it.
    item.rest = comma < 0 ? QString() : line.mid(comma);
    return item;
}

FileValueRange SettingsFileValueRange(SettingGroup group, int item)
{
    const settings::GroupSpec* spec = settings::groupByNumber(int(group));
    const settings::ItemSpec* itemSpec = spec ? spec->item(item) : nullptr;
    // Items with a range of their own keep to it; the others only to what the model holds.
    if (itemSpec && (itemSpec->restore != settings::RestoreRule::No || itemSpec->low != settings::kDefaultLow ||
                     itemSpec->high != settings::kDefaultHigh))
        return {double(itemSpec->low), double(itemSpec->high)};
    // The set items the screens derive or fix are kept within what a screen can show.
    if (group == SettingGroup::Set)
        return {-1e9, 1e9};
    // Items of the other groups are limited only to the qint32 range.
    return {double(std::numeric_limits<qint32>::min()), double(std::numeric_limits<qint32>::max())};
}

SettingsFileCheck CheckSettingsFile(const QByteArray& bytes, const UnitSettings& current, const BuildVersion& build)
{
    SettingsFileCheck check;
    // fromLatin1 maps each byte to one character, so any byte content can be split into lines.
    const QStringList lines = fileLines(QString::fromLatin1(bytes));
    const QString version = lines.isEmpty() ? QString() : ReadFileItem(lines.front()).text;

    // The layout number is read only when the version text is longer than nine characters;
    // "1.06.04.03.02" gives 2, and a shorter text gives layout 0.
    const int layout = version.size() > 9 ? versionNumber(version.right(2)) : 0;
    // The layout test comes first, so a file from a newer layout is reported as such even when its
    // version fields would also fail.
    if (layout > SettingsFileLayout) {
        check.verdict = SettingsFileVerdict::NewerLayout;
        return check;
    }
    // Files from 1.03 on share this layout; older ones are read only by the very version
    // that wrote them. Major is compared with major and minor with minor.
    const int fileMajor = versionField(version, 0);
    const int fileMinor = versionField(version, 1);
    const bool ownVersion = fileMajor == versionNumber(build[0]) && fileMinor == versionNumber(build[1]);
    // An empty version is refused. A file whose minor number is 3 or more passes whatever its
    // major number. A file with a lower minor number passes only when both its major and minor
    // numbers equal the program's own.
    if (version.isEmpty() || (fileMinor < 3 && !ownVersion)) {
        check.verdict = SettingsFileVerdict::WrongVersion;
        return check;
    }

    // From here on, every failure is Damaged, with a message naming the line counted from 1.
    check.verdict = SettingsFileVerdict::Damaged;
    // The loop below indexes lines without further bounds tests, so it relies on this exact count.
    if (lines.size() != SettingsFileLineCount) {
        check.problem = QStringLiteral("it has %1 lines instead of %2").arg(lines.size()).arg(SettingsFileLineCount);
        return check;
    }
    // The checker works on a copy, so a refused file leaves the caller's model untouched.
    UnitSettings out = current;
    int index = 1;
    for (const SettingGroup group : SettingsFileGroups()) {
        const QString word = GroupWord(group);
        const FileItem name = ReadFileItem(lines[index]);
        // The group line need only contain the word, so other text around it still passes.
        if (!name.text.contains(word)) {
            check.problem = QStringLiteral("line %1 should name the group \"%2\"").arg(index + 1).arg(word);
            return check;
        }
        ++index;
        for (int item = 1; item <= ItemCount(group); ++item, ++index) {
            const FileItem field = ReadFileItem(lines[index]);
            const QString text = field.text.trimmed();
            // A quoted value, or anything after the value on its line, counts as not a number.
            const std::optional<double> value = field.quoted || !field.rest.trimmed().isEmpty()
                                                    ? std::nullopt
                                                    : parseNumber(group, text);
            if (!value) {
                check.problem = QStringLiteral("line %1 is not a number for %2 item %3")
                                    .arg(index + 1)
                                    .arg(word)
                                    .arg(item);
                return check;
            }
            const FileValueRange range = SettingsFileValueRange(group, item);
            if (*value < range.low || *value > range.high) {
                check.problem = QStringLiteral("line %1: %2 item %3 is %4, outside %5 to %6")
                                    .arg(index + 1)
                                    .arg(word)
                                    .arg(item)
                                    .arg(numberOf(*value), numberOf(range.low), numberOf(range.high));
                return check;
            }
            out.setItem(group, item, *value);
        }
        // Once the cnt group is read, a third cnt value of 100 is turned into 200 before the next
        // group.
        if (group == SettingGroup::Cnt && out.CntValues[2] == 100)
            out.CntValues[2] = 200;
    }
    // The trailer must match exactly, though blanks before its opening quote are skipped.
    if (ReadFileItem(lines[index]).text != SettingsFileTrailer) {
        check.problem = QStringLiteral("line %1 should be the closing line").arg(index + 1);
        return check;
    }
    for (const FixedSetItem& fixed : FixedSetItems)
        out.setItem(SettingGroup::Set, fixed.item, fixed.value);
    check.verdict = SettingsFileVerdict::Accepted;
    check.settings = out;
    return check;
}

} // namespace tarn::link
