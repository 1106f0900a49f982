/*
 * Turns the setup program's raw arguments into StartupOptions. DecodeArgument builds each
 * argument's text from its bytes, keeping well-formed UTF-8 sequences and decoding every other
 * byte on its own as ANSI text. ParseCommandLine then reads the decoded list in three passes: flag
 * switches, the first argument matching each value switch (passed through SwitchPathToWindows),
 * and NAME=VALUE presets.
 */
#include "setup/shell/command_line.h"

#include "platform/paths/paths.h"
#include "platform/text/ansi_code_page.h"

namespace tarn::setup {

namespace {

// The length of the well-formed UTF-8 sequence at i (no overlong forms, no surrogates,
// nothing past U+10FFFF); 0 when the bytes there are none.
int utf8SequenceAt(const QByteArray& bytes, qsizetype i)
{
    // Past the end the lambda gives 0, which lies outside every continuation range, so a sequence
    // cut short by the end of the argument yields 0.
    const auto byte = [&](qsizetype k) { return k < bytes.size() ? static_cast<unsigned char>(bytes.at(k)) : 0u; };
    const unsigned lead = byte(i);
    int length = 0;
    unsigned low = 0x80;
    unsigned high = 0xBF; // the range of the second byte
    if (lead < 0x80)
        return 1;
    // C0 and C1 are left out because they could only start overlong two-byte forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // After E0 the second byte must be A0 or more, which rejects overlong forms. After ED it
        // must be 9F or less, which keeps out the surrogates. For example, E2 82 AC passes with
        // length 3.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        // F0 needs a second byte of at least 90 (no overlong form). F4 allows at most 8F, so
        // nothing beyond U+10FFFF passes.
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        // Continuation bytes 80 to BF, and bytes F5 to FF, cannot start a sequence.
        return 0;
    }
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (int k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

bool isSwitchWord(const QString& argument, std::initializer_list<const char*> words)
{
    // A bare "/" or "-" is never a switch.
    if (argument.size() < 2 || (argument.at(0) != u'/' && argument.at(0) != u'-'))
        return false;
    // The rest must equal a word exactly, so "/silent" or "/s=1" does not count as "s".
    const QString word = argument.mid(1);
    for (const char* w : words)
        if (word.compare(QLatin1String(w), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The first argument that starts with one of the prefixes gives the value.
QString switchValue(const QStringList& arguments, std::initializer_list<const char*> prefixes)
{
    for (const QString& argument : arguments)
        for (const char* prefix : prefixes)
            if (argument.startsWith(QLatin1String(prefix), Qt::CaseInsensitive))
                return argument.mid(static_cast<qsizetype>(qstrlen(prefix)));
    return {};
}

} // namespace

QString SwitchPathToWindows(const QString& value)
{
    if (value.isEmpty())
        return {};
    // A backslash anywhere, or a letter followed by a colon, marks a value already in Windows
    // form.
    const bool windowsForm = value.contains(u'\\') || (value.size() >= 2 && value.at(1) == u':' && value.at(0).isLetter());
    if (windowsForm)
        return value;
    const QString converted = tarn::paths::toWindows(value);
    // When the conversion gives nothing, the value is kept as given.
    return converted.isEmpty() ? value : converted;
}

QString DecodeArgument(const QByteArray& bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = utf8SequenceAt(bytes, i);
        if (length > 0) {
            text += QString::fromUtf8(bytes.constData() + i, length);
            i += length;
        } else {
            // For bytes E9 74, E9 has no continuation byte after it, so it is decoded alone, and
            // 74 then reads as one ASCII character.
            text += tarn::text::DecodeAnsiText(bytes.mid(i, 1));
            ++i;
        }
    }
    return text;
}

StartupOptions ParseCommandLine(const QStringList& arguments)
{
    StartupOptions options;
    for (const QString& argument : arguments) {
        if (isSwitchWord(argument, {"s", "qn"}))
            options.silent = true;
        if (isSwitchWord(argument, {"update", "updatesetup"}))
            options.noStartupForms = true;
    }
    options.gpoPath = SwitchPathToWindows(switchValue(arguments, {"/g="}));
    options.sfxPath = SwitchPathToWindows(switchValue(arguments, {"/m="}));
    options.traceLogFile = SwitchPathToWindows(switchValue(arguments, {"/l=", "-l="}));
    options.sourcesFolder = SwitchPathToWindows(switchValue(arguments, {"/p=", "-p="}));
    // Arguments starting with "/" or "-" are skipped here, so a value switch such as "/l=x" never
    // becomes a preset.
    for (const QString& argument : arguments) {
        if (argument.startsWith(u'/') || argument.startsWith(u'-'))
            continue;
        // The split is at the first "=", so "A=B=C" gives name A and value "B=C". The name is
        // upper-cased, and the value is kept as typed.
        const qsizetype equals = argument.indexOf(u'=');
        if (equals < 0)
            continue;
        options.variables << tarn::text::AnsiUpperText(argument.left(equals)) << argument.mid(equals + 1);
    }
    return options;
}

} // namespace tarn::setup
