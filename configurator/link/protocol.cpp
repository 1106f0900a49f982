/*
 * Builds the bytes written for a line and tests what has been collected since: commands are
 * trimmed, narrowed to one byte per character and ended with CR.
 */
#include "configurator/link/protocol.h"

#include "configurator/link/settings_model.h"

namespace tarn::link {

namespace {

// Only blanks count, as the regulator program trims them; tabs stay part of the line.
QString trimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == u' ')
        ++begin;
    while (end > begin && text.at(end - 1) == u' ')
        --end;
    return text.mid(begin, end - begin);
}

QByteArray toWire(const QString& text)
{
    QByteArray bytes;
    bytes.reserve(text.size() + 2);
    for (const QChar c : text)
        bytes.append(c.unicode() < 0x100 ? char(c.unicode()) : '?');
    return bytes;
}

} // namespace

QByteArray CommandLineBytes(const QString& command)
{
    // Example: "  Read cnf 3= " becomes the bytes "Read cnf 3=" then CR; tabs at the ends stay.
    return toWire(trimBlanks(command)) + '\r';
}

QByteArray StraightLineBytes(const QString& text)
{
    return toWire(text) + '\r';
}

QByteArray StraightLineBytesCrLf(const QString& text)
{
    return toWire(text) + "\r\n";
}

QString ReadLine(const QString& groupWord, int item)
{
    return CommandWords().at(0) + QStringLiteral("%1 %2=").arg(groupWord).arg(item);
}

QString EditLine(const QString& groupWord, int item, qint32 value)
{
    return CommandWords().at(1) + QStringLiteral("%1 %2=%3").arg(groupWord).arg(item).arg(value);
}

QString CommandEndMark(const QString& expected)
{
    return expected + QStringLiteral(" \n\r");
}

bool IsRejected(const QString& collected)
{
    return collected.contains(RejectMark);
}

bool IsCommandReplyComplete(const QString& collected, const QString& expected)
{
    // Nothing collected never counts as an end, whatever the marks.
    if (collected.isEmpty())
        return false;
    return collected.contains(PortBanner) || IsRejected(collected)
           || collected.contains(CommandEndMark(expected));
}

bool IsMeteringReplyComplete(const QString& collected, const QString& expected)
{
    if (collected.isEmpty())
        return false;
    return IsRejected(collected) || collected.contains(Prompt)
           || (!expected.isEmpty() && collected.contains(expected));
}

qsizetype FindItemValueMarker(const QString& reply, int item)
{
    const QString marker = QString::number(item) + u'=';
    for (qsizetype at = reply.indexOf(marker); at >= 0; at = reply.indexOf(marker, at + 1)) {
        const QChar before = at > 0 ? reply.at(at - 1) : QChar();
        // At the reply's start `before` is the null QChar, below '0', so a match there counts. For
        // item 2 in "12=5" the '1' before the hit rejects it and the search goes on.
        if (before < u'0' || before > u'9')
            return at + marker.size();
    }
    return -1;
}

std::optional<QString> ItemValueText(const QString& reply, int item)
{
    const qsizetype start = FindItemValueMarker(reply, item);
    if (start < 0)
        return std::nullopt;
    // The value runs to CR LF or, when there is none, to the reply's end.
    const qsizetype end = reply.indexOf(QStringLiteral("\r\n"), start);
    return end < 0 ? reply.mid(start) : reply.mid(start, end - start);
}

} // namespace tarn::link
