/*
 * Decides which names hold secrets by an upper-cased substring test, and masks their values.
 * MaskSecretValues walks name/value pairs: it replaces a secret pair's value whole and sends any
 * other value through MaskSecretAssignments. That function finds each NAME= with a pattern, asks
 * valueEnd where the value stops, and splices kMaskedValue over that stretch.
 */
#include "setup/engine/secret_names.h"

#include <QRegularExpression>

namespace tarn::setup {

bool IsSecretName(const QString& name)
{
    const QString upper = name.toUpper();
    // A substring test, so "DB_PASSWORD2" and "PWDHINT" both count.
    for (const char* word : {"PASSWORD", "PASSWD", "PWD", "PIDKEY", "SECRET"})
        if (upper.contains(QLatin1String(word)))
            return true;
    return false;
}

bool HoldsSecretValue(const QStringList& pairs)
{
    // Only whole pairs are read: an odd last name is ignored, and a secret name with an empty
    // value does not count.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        if (IsSecretName(pairs.at(i)) && !pairs.at(i + 1).isEmpty())
            return true;
    return false;
}

namespace {

// Where a NAME=value's value ends: at the quote closing an argument quoted whole
// ("NAME=a \"b\" c", escapes skipped), after NAME="value", else at the next blank.
qsizetype valueEnd(const QString& text, qsizetype at, bool argumentQuoted)
{
    const qsizetype n = text.size();
    if (argumentQuoted) {
        while (at < n && text.at(at) != u'"')
            at += text.at(at) == u'\\' && at + 1 < n ? 2 : 1;
        return at;
    }
    if (at < n && text.at(at) == u'"') {
        const qsizetype close = text.indexOf(u'"', at + 1);
        return close < 0 ? n : close + 1;
    }
    while (at < n && !text.at(at).isSpace())
        ++at;
    return at;
}

} // namespace

QString MaskSecretAssignments(const QString& text)
{
    // A property on a command line: NAME=value, NAME="value" or "NAME=value".
    static const QRegularExpression assignment(QStringLiteral("(?<![A-Za-z0-9_.\\\\])(\"?)([A-Za-z_][A-Za-z0-9_.]*)="));
    QString out;
    qsizetype last = 0;
    for (auto it = assignment.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A match that starts before last lies inside a value already masked, as SECRET= does in
        // PWD="x SECRET=y", so it is skipped.
        if (m.capturedStart() < last || !IsSecretName(m.captured(2)))
            continue;
        const qsizetype start = m.capturedEnd();
        const qsizetype end = valueEnd(text, start, m.capturedLength(1) == 1);
        // An empty value, as in "PWD= x", is left as it is.
        if (end == start)
            continue;
        out += text.mid(last, start - last) + kMaskedValue;
        last = end;
    }
    return out + text.mid(last);
}

QStringList MaskSecretValues(const QStringList& pairs)
{
    QStringList masked = pairs;
    // A value such as "PIDKEY=123 A=b" under a plain name becomes "PIDKEY=******** A=b".
    for (qsizetype i = 0; i + 1 < masked.size(); i += 2) {
        if (IsSecretName(masked.at(i)) && !masked.at(i + 1).isEmpty())
            masked[i + 1] = kMaskedValue;
        else
            masked[i + 1] = MaskSecretAssignments(masked.at(i + 1));
    }
    return masked;
}

} // namespace tarn::setup
