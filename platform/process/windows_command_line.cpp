/*
 * Splits one command line into arguments in a single left-to-right pass that builds the current
 * argument and tracks whether the scan is inside a quoted part.
 */
#include "platform/process/windows_command_line.h"

namespace tarn::process {

QStringList SplitWindowsCommandLine(const QString& text)
{
    QStringList arguments;
    QString current;
    bool inArgument = false;
    bool quoted = false;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = text.at(i);
        // A blank or tab outside quotes ends the argument. A run of them yields nothing more,
        // since only a character of another kind sets inArgument again.
        if (!quoted && (c == u' ' || c == u'\t')) {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
            ++i;
            continue;
        }
        // This is set before a quote is looked at, so "" alone still yields one empty argument.
        inArgument = true;
        if (c == u'\\') {
            qsizetype slashes = 0;
            while (i < n && text.at(i) == u'\\') {
                ++slashes;
                ++i;
            }
            // Three backslashes and then a quote give one backslash and a literal quote. Two give
            // one backslash and leave the quote for the next pass, which toggles quoting.
            if (i < n && text.at(i) == u'"') {
                current += QString(slashes / 2, u'\\');
                if (slashes % 2 == 1) {
                    current += u'"';
                    ++i;
                }
            } else {
                current += QString(slashes, u'\\');
            }
            continue;
        }
        if (c == u'"') {
            if (quoted && i + 1 < n && text.at(i + 1) == u'"') {
                current += u'"';
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

} // namespace tarn::process
