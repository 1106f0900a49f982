/*
 * Builds and reads the fixed-column text of one PID list record. BuildPidRecord joins the column
 * helpers (number, four gain columns, brace-enclosed time constants, name) with six-blank gaps.
 * ReadPidRecord takes the gains, Kg, T'do, Texc and name back out of such a line.
 * AdaptDecimalSeparator rewrites separators only in the part before the name, which NameStart
 * locates.
 */
#include "configurator/screens/pid/pid_record.h"

#include "configurator/link/common/text_routines.h"
#include "configurator/link/transfer/setting_values.h"

#include <QRegularExpression>

#include <cmath>
#include <limits>

namespace tarn::screens::pid {

namespace {

constexpr int RecordCutLength = 105;
constexpr int RecordLongLength = 100;
// "  1.  " and the four gain columns, before the gap that precedes the time constants.
const QString Gap = QString(6, u' ');

// Where the generator's name begins: after the time constants' closing brace, or, in a
// record written without time constants, after the wide gap that stands for them.
qsizetype NameStart(const QString& line)
{
    const qsizetype brace = line.indexOf(u'}');
    if (brace >= 0)
        return brace + 1;
    qsizetype first = 0;
    while (first < line.size() && line.at(first) == u' ')
        ++first;
    // The threshold is 27 blanks: an empty time-constants field (15 blanks) between the two
    // six-blank gaps gives 6 + 15 + 6. With no match, the whole line counts as numbers.
    static const QRegularExpression wideGap(QStringLiteral(" {27,}"));
    const QRegularExpressionMatch m = wideGap.match(line, first);
    return m.hasMatch() ? m.capturedEnd() : line.size();
}

// Tries the locale's separator, then '.', and rounds to the nearest whole number. Values outside
// the qint16 range give nothing, although the result is qint32. Example: "2,6" with ',' gives 3.
std::optional<qint32> WholeNumber(const QString& text, QChar decimalSeparator)
{
    std::optional<double> value = tarn::link::LocaleNumber(text, decimalSeparator);
    if (!value && decimalSeparator != u'.')
        value = tarn::link::LocaleNumber(text, u'.');
    if (!value)
        return std::nullopt;
    const double rounded = std::nearbyint(*value);
    if (rounded > std::numeric_limits<qint16>::max() || rounded < std::numeric_limits<qint16>::min())
        return std::nullopt;
    return static_cast<qint32>(rounded);
}

} // namespace

QString RecordNumberField(int number)
{
    // Right-aligned in three characters: 1 gives "  1". A number of four or more digits is wider
    // and shifts every later column.
    return QString::number(number).rightJustified(3, u' ');
}

QString GainColumn(const QString& gainText, int width)
{
    // Example with width 11: "1.5" is padded to 7 characters, then to 11, so it becomes 8 blanks
    // and "1.5". A text of 7 or more characters gets exactly 7 blanks before it, so its column
    // grows. A blank gain keeps the full width.
    const QString text = gainText.trimmed();
    if (text.isEmpty())
        return QString(width, u' ');
    if (text.size() >= 7)
        return QString(7, u' ') + text;
    return text.rightJustified(7, u' ').rightJustified(width, u' ');
}

QString TimeConstantsField(const QString& tdoText, const QString& texcText)
{
    const QString field = QStringLiteral("  {") + tdoText + u':' + texcText + u'}';
    // A field under 10 characters becomes 15 blanks. For example, T'do "1.00" with an empty Texc
    // gives "  {1.00:}", which is 9 characters.
    return field.size() < 10 ? QString(15, u' ') : field;
}

QString GeneratorNameField(const QString& name)
{
    const qsizetype n = name.size();
    int width = 0;
    if (n < 6)
        width = 28;
    else if (n <= 9)
        width = 18;
    else if (n <= 12)
        width = 24;
    else if (n <= 15)
        width = 16;
    else if (n <= 17)
        width = 18;
    // Names of 18 or more characters get no padding.
    return width > 0 ? name.leftJustified(width, u' ') : name;
}

QString BuildPidRecord(const PidRecordFields& f)
{
    QString record = RecordNumberField(f.number) + QStringLiteral(".  ") + GainColumn(f.gains[0], 10) +
                     GainColumn(f.gains[1], 11) + GainColumn(f.gains[2], 11) + GainColumn(f.gains[3], 11) + Gap +
                     TimeConstantsField(f.tdoText, f.texcText) + Gap + GeneratorNameField(f.generatorName);
    if (record.size() > RecordLongLength)
        record.truncate(RecordCutLength);
    return record;
}

PidRecordReading ReadPidRecord(const QString& t, QChar decimalSeparator)
{
    using Result = PidRecordReading::Result;
    PidRecordReading reading;
    reading.result = Result::Broken;

    QString tc;
    QString r;
    if (t.size() > RecordCutLength) {
        // An over-long line keeps its time constants in its last characters.
        tc = t.right(17).trimmed();
        r = t.left(t.size() - tc.size()).trimmed();
    } else {
        r = t;
    }

    qint32 kg = 0;
    std::optional<QString> name;
    // With a closing brace, the name is the text after it. Up to 12 characters after the opening
    // brace, less their last one, give the time constants. Kg is read from the last five
    // characters of the text between index 4 and the brace's gap.
    const qsizetype close = r.indexOf(u'}');
    if (close >= 0) {
        // Positions from 1, as the record's columns are counted; 0: no opening brace.
        const qsizetype c = close + 1;
        const qsizetype o = r.indexOf(u'{') + 1;
        name = r.mid(c).trimmed();
        const QString braced = r.mid(o, 12).trimmed();
        if (braced.isEmpty())
            return reading;
        tc = braced.left(braced.size() - 1);
        if (o - 5 < 0 || o - 16 < 0)
            return reading;
        const QString gainsAndKg = r.mid(4, o - 5).trimmed();
        const std::optional<qint32> kgRead = WholeNumber(gainsAndKg.right(5), decimalSeparator);
        if (!kgRead)
            return reading;
        kg = *kgRead;
        r = r.mid(4, o - 16).trimmed();
    }

    // Fewer than 21 characters counts as no record, so the 18-character heading entry is Ignored
    // rather than Broken.
    if (r.size() < 21) {
        reading.result = Result::Ignored;
        return reading;
    }
    // The gains are the first three blank-separated pieces. If one is missing, the result stays
    // Broken with the earlier gains set.
    const QStringList pieces = r.split(u' ', Qt::SkipEmptyParts);
    std::optional<QString>* gainFields[3] = {&reading.kp, &reading.ki, &reading.kd};
    for (int i = 0; i < 3; ++i) {
        if (i >= pieces.size())
            return reading;
        *gainFields[i] = pieces.at(i);
    }
    reading.kg = kg;

    // Without a colon in the time-constants text, the record stays Broken even though its gains
    // and Kg are already set.
    const qsizetype colon = tc.indexOf(u':');
    if (colon < 0)
        return reading;
    reading.tdoText = tc.left(colon);
    reading.texcText = tc.mid(colon + 1);
    reading.generatorName = name;
    reading.result = Result::Applied;
    return reading;
}

QString AdaptDecimalSeparator(const QString& line, QChar decimalSeparator)
{
    // Only the part before the name changes. With ',' as the separator, the record's own point
    // after its number also becomes ','; IsPidListContent accepts either.
    const qsizetype nameStart = NameStart(line);
    QString numbers = line.left(nameStart);
    if (numbers.contains(u',') && decimalSeparator == u'.')
        numbers = tarn::link::CommaToPoint(numbers);
    else if (numbers.contains(u'.') && decimalSeparator == u',')
        numbers.replace(u'.', u',');
    return numbers + line.mid(nameStart);
}

} // namespace tarn::screens::pid
