/*
 * Joins the arguments with single spaces, quoting each one that is empty or holds a space, tab or
 * quote, with inner quotes written as \"; for example [a, b c] gives a "b c".
 */
#include "setup/engine/command_line_tail.h"

namespace tarn::setup {

QString CommandLineTail(const QStringList& arguments)
{
    QStringList parts;
    for (const QString& argument : arguments) {
        if (argument.isEmpty() || argument.contains(u' ') || argument.contains(u'\t') || argument.contains(u'"')) {
            QString quoted = argument;
            quoted.replace(QStringLiteral("\""), QStringLiteral("\\\""));
            parts << u'"' + quoted + u'"';
        } else {
            parts << argument;
        }
    }
    return parts.join(u' ');
}

} // namespace tarn::setup
