#include "platform/installer/desktop_entry.h"

namespace tarn::installer {

namespace {

// A value of type string: a backslash and the control characters as their escapes.
QString escapeString(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        default: out += c; break;
        }
    }
    return out;
}

// One argument of Exec=: quoted when it holds a reserved character, with '"', '`', '$'
// and '\' escaped inside the quotes; '%' doubled, since a single one starts a field
// code.
QString execArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = argument.isEmpty();
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    QString out;
    for (const QChar c : argument) {
        if (c == QLatin1Char('%'))
            out += QStringLiteral("%%");
        else if (quote && (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$')
                           || c == QLatin1Char('\\')))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    return quote ? QLatin1Char('"') + out + QLatin1Char('"') : out;
}

} // namespace

QStringList SplitWindowsArguments(const QString& text)
{
    QStringList out;
    QString current;
    bool inQuotes = false, started = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\')) {
            int n = 0;
            while (i < text.size() && text[i] == QLatin1Char('\\')) {
                ++n;
                ++i;
            }
            if (i < text.size() && text[i] == QLatin1Char('"')) {
                current += QString(n / 2, QLatin1Char('\\'));
                if (n % 2) {
                    current += QLatin1Char('"');
                } else {
                    inQuotes = !inQuotes;
                }
            } else {
                current += QString(n, QLatin1Char('\\'));
                --i;
            }
            started = true;
        } else if (c == QLatin1Char('"')) {
            if (inQuotes && i + 1 < text.size() && text[i + 1] == QLatin1Char('"')) {
                current += QLatin1Char('"'); // "" inside quotes is one quote
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
            started = true;
        } else if (!inQuotes && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (started)
                out.append(current);
            current.clear();
            started = false;
        } else {
            current += c;
            started = true;
        }
    }
    if (started)
        out.append(current);
    return out;
}

QString DesktopEntryText(const DesktopEntry& entry)
{
    QStringList exec{execArgument(entry.program)};
    for (const QString& argument : SplitWindowsArguments(entry.arguments))
        exec.append(execArgument(argument));
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nComment=%2\nExec=%3\n")
                       .arg(escapeString(entry.name.simplified()), escapeString(entry.comment.simplified()),
                            escapeString(exec.join(QLatin1Char(' '))));
    if (!entry.workingFolder.isEmpty())
        text += QStringLiteral("Path=%1\n").arg(escapeString(entry.workingFolder));
    return text;
}

} // namespace tarn::installer
