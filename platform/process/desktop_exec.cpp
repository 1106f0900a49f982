#include "platform/process/desktop_exec.h"

namespace tarn::process {

namespace {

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

QString DesktopEntryString(const QString& text)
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

QString DesktopExecValue(const QString& program, const QStringList& arguments, qsizetype fileArgument)
{
    QStringList exec{execArgument(program)};
    for (qsizetype i = 0; i < arguments.size(); ++i)
        exec.append(i == fileArgument ? QStringLiteral("%f") : execArgument(arguments[i]));
    return DesktopEntryString(exec.join(QLatin1Char(' ')));
}

QString DesktopExecValueInRoot(const QString& machineRoot, const QString& program, const QStringList& arguments,
                               qsizetype fileArgument)
{
    // "--" ends env's options; the variable then stands before the program.
    const QStringList prefix{QStringLiteral("--"), QStringLiteral("TARN_ROOT=") + machineRoot, program};
    return DesktopExecValue(QStringLiteral("env"), prefix + arguments,
                            fileArgument < 0 ? -1 : fileArgument + prefix.size());
}

} // namespace tarn::process
