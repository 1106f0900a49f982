/*
 * Builds and reads Exec values in two layers: the file's string escapes outside, and inside them
 * the Exec quoting of words. DesktopExecValue quotes each word with execArgument, joins the words
 * with spaces, then applies DesktopEntryString. DesktopExecArguments undoes the layers in the
 * reverse order: DesktopEntryStringValue first, then execWord for each word between spaces. Both
 * directions use the same reservedCharacters and escapedInQuotes.
 */
#include "platform/process/desktop_exec.h"

namespace tarn::process {

namespace {

// Characters an argument holds only inside double quotes.
const QString& reservedCharacters()
{
    // Any one of these makes execArgument quote the whole argument, and execWord refuses it
    // outside quotes.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved;
}

// Characters a backslash escapes inside double quotes.
bool escapedInQuotes(QChar c)
{
    return c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\');
}

QString execArgument(const QString& argument)
{
    const QString& reserved = reservedCharacters();
    // An empty argument is written as "" so that it stays a word; unquoted it would be nothing
    // between two spaces, which the reader skips.
    bool quote = argument.isEmpty();
    // Quoting applies to the whole argument, so every character is checked before any is written.
    for (const QChar c : argument)
        quote = quote || reserved.contains(c);
    QString out;
    for (const QChar c : argument) {
        // '%' is doubled inside and outside quotes, since a field code is read in both; the reader
        // turns "%%" back into one '%'.
        if (c == QLatin1Char('%'))
            out += QStringLiteral("%%");
        else if (quote && escapedInQuotes(c))
            out += QLatin1Char('\\') + c;
        else
            out += c;
    }
    // Example: `a b$` holds a space, so it is quoted and its '$' escaped, giving `"a b\$"`; `50%`
    // needs no quotes and gives `50%%`.
    return quote ? QLatin1Char('"') + out + QLatin1Char('"') : out;
}

} // namespace

std::optional<QString> DesktopEntryStringValue(const QString& value, QString* why)
{
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != QLatin1Char('\\')) {
            out += value[i];
            continue;
        }
        // A trailing backslash reads a null character here, which matches no escape and is
        // refused.
        const QChar next = i + 1 < value.size() ? value[i + 1] : QChar();
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default:
            if (why)
                *why = QStringLiteral("a backslash at character %1 starts no escape of a desktop entry").arg(i + 1);
            return std::nullopt;
        }
        // Skips the escaped character, so `\\s` reads as a backslash followed by 's', not as a
        // space.
        ++i;
    }
    return out;
}

namespace {

// The field codes of the desktop entry rules, those no longer used included (the
// desktop drops them).
bool isFieldCode(QChar c)
{
    return QStringLiteral("fFuUickdDnNvm").contains(c);
}

// Reads the Exec quoting of one word from `at` in `exec` (string escapes already
// undone); `at` ends after the word.
std::optional<DesktopExecWord> execWord(const QString& exec, qsizetype& at, QString* why)
{
    // Each reason holds %1, filled in with the 1-based position.
    const auto refuse = [why](const QString& reason, qsizetype position) -> std::optional<DesktopExecWord> {
        if (why)
            *why = reason.arg(position + 1);
        return std::nullopt;
    };
    DesktopExecWord word;
    // The caller starts a word only on a character other than a space. A word is quoted only when
    // its first character is '"'; a quote later in an unquoted word is a reserved character and is
    // refused below.
    const bool quoted = exec[at] == QLatin1Char('"');
    if (quoted)
        ++at;
    for (;; ++at) {
        // The end of the text closes an unquoted word but leaves a quoted one open.
        if (at == exec.size()) {
            if (quoted)
                return refuse(QStringLiteral("the quote at character %1 is never closed"), exec.size());
            return word;
        }
        const QChar c = exec[at];
        if (quoted && c == QLatin1Char('"')) {
            ++at;
            // Only a space or the end may follow a closing quote: `"a"b` is refused, at the
            // position of that quote.
            if (at < exec.size() && exec[at] != QLatin1Char(' '))
                return refuse(QStringLiteral("a quoted argument goes on after its closing quote at character %1"),
                              at - 1);
            return word;
        }
        // The space is left at `at` for the caller's loop to skip.
        if (!quoted && c == QLatin1Char(' '))
            return word;
        if (c == QLatin1Char('%')) {
            // A '%' at the very end reads a null character, which is no field code, so it is
            // refused.
            const QChar code = at + 1 < exec.size() ? exec[at + 1] : QChar();
            if (code == QLatin1Char('%')) {
                word.text += c;
            } else if (isFieldCode(code)) {
                word.text += c;
                word.text += code;
                word.hasFieldCode = true;
            } else {
                return refuse(QStringLiteral("the '%' at character %1 starts no field code"), at);
            }
            // Skips the code character; the loop's own step then moves past it.
            ++at;
            continue;
        }
        if (quoted && c == QLatin1Char('\\')) {
            const QChar next = at + 1 < exec.size() ? exec[at + 1] : QChar();
            // Inside quotes a backslash must precede '"', '`', '$' or '\'; the escaped character
            // is kept without its backslash.
            if (!escapedInQuotes(next))
                return refuse(QStringLiteral("the backslash at character %1 escapes nothing a quote may hold"), at);
            word.text += next;
            ++at;
            continue;
        }
        // Inside quotes, a '"' has already closed the word and a '\' has been read as an escape,
        // so what is left here is a bare '`' or '$'. Outside quotes any reserved character is
        // refused, a '"' within the word included.
        if (quoted ? escapedInQuotes(c) : reservedCharacters().contains(c))
            return refuse(quoted ? QStringLiteral("character %1 must be escaped inside quotes")
                                 : QStringLiteral("character %1 must be quoted"),
                          at);
        word.text += c;
    }
}

} // namespace

// Only backslash, newline, tab and carriage return are escaped; a space is written as it stands.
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

// Example: program `/usr/bin/app`, arguments {"--open", "x"}, fileArgument 1 gives `/usr/bin/app
// --open %f`. A fileArgument past the last argument leaves every argument written as it stands.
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
    // The file argument's index moves by the prefix's three words: argument 0 becomes word 3 of
    // prefix + arguments; a negative one stays -1.
    return DesktopExecValue(QStringLiteral("env"), prefix + arguments,
                            fileArgument < 0 ? -1 : fileArgument + prefix.size());
}

std::optional<QList<DesktopExecWord>> DesktopExecArguments(const QString& execValue, QString* why)
{
    // The string escapes come first: "\\\"" in the file is the Exec quoting's "\"".
    const std::optional<QString> exec = DesktopEntryStringValue(execValue, why);
    if (!exec)
        return std::nullopt;
    QList<DesktopExecWord> words;
    // Only spaces separate words; runs of them, and spaces at either end, are skipped, and an
    // empty value gives no words.
    for (qsizetype at = 0; at < exec->size();) {
        if ((*exec)[at] == QLatin1Char(' ')) {
            ++at;
            continue;
        }
        std::optional<DesktopExecWord> word = execWord(*exec, at, why);
        if (!word)
            return std::nullopt;
        words.append(std::move(*word));
    }
    return words;
}

} // namespace tarn::process
