/*
 * Splits a unit's reply into lines for one of the two info lists. Newlines become blanks and the
 * reply is cut at each CR. The text after the last CR is never read. For the "Current" list, the
 * echo "VER" and empty lines are dropped; any other list name keeps every line.
 */
#include "loader/version_reply.h"

#include "configurator/link/common/text_routines.h"
#include "loader/text_helpers.h"

namespace tarn::loader {

QList<InfoLine> ParseVersionReply(const QString& listName, const QString& reply, bool toNewList)
{
    const bool isCurrent = listName == QLatin1String("Current");
    const InfoList target = (isCurrent && !toNewList) ? InfoList::Current : InfoList::New;

    QString text = reply;
    // "VER\r\n1.2\r\n>" becomes "VER\r 1.2\r >": two CRs give two lines.
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const int lineCount = int(text.count(QLatin1Char('\r')));

    QList<InfoLine> lines;
    if (lineCount == 0) {
        // A reply without a CR is listed whole, with no '>' removed and no trimming.
        lines.append({target, text});
        return lines;
    }
    text.remove(QLatin1Char('>'));
    for (int k = 0; k < lineCount; ++k) {
        QString line = trimBlanks(tarn::link::GetDelimitedField(text, QStringLiteral("\r"), k));
        // Lines for a list that is not "Current" always go to the new list, including empty lines
        // and "VER".
        if (!isCurrent) {
            lines.append({InfoList::New, line});
            continue;
        }
        if (line == QLatin1String("VER"))
            line.clear();
        if (!line.isEmpty())
            lines.append({target, line});
    }
    return lines;
}

} // namespace tarn::loader
