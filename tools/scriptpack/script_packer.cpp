/*
 * Packs a text description into an install script. The description holds "key: value" header lines
 * and commands opened by "> Name", each followed by its "@option" and "| parameter" lines.
 * PackScript first gathers everything into Script and its Commands, then writes the result as CRLF
 * lines in Windows-1252. A single field takes one line, and a list ends with a line "$". The first
 * bad line stops the pack with an empty result and "line N: reason" in error; a successful pack
 * always holds the "$" lines, so it is never empty.
 */
#include "tools/scriptpack/script_packer.h"

#include "platform/text/ansi_code_page.h"

#include <QMap>
#include <QStringList>

namespace tarn::scriptpack {

namespace {

// One command as read; its blockId comes from GeneratedBlockId unless an @block line set it.
struct Command {
    QString name;
    QString blockId;
    bool explicitBlock = false;
    bool disabled = false;
    QString media;
    QString mediaId;
    QStringList parameters;
};

struct Script {
    // Only the keys in this map are accepted as header keys; those the description does not set go
    // out with these defaults, and a repeated key keeps its last value.
    QMap<QString, QString> header{
        {QStringLiteral("product-code"), QStringLiteral("{6A1F0C2E-7B43-4D5A-9E21-0C4B8D7F3A10}")},
        {QStringLiteral("title"), QString()},
        {QStringLiteral("publisher"), QString()},
        {QStringLiteral("contact"), QString()},
        {QStringLiteral("help-link"), QString()},
        {QStringLiteral("update-link"), QString()},
        {QStringLiteral("comments"), QString()},
        {QStringLiteral("version"), QString()},
        {QStringLiteral("cache-mode"), QStringLiteral("1")},
        {QStringLiteral("revision-code"), QStringLiteral("{0D3C5B7A-2E14-4F68-8A90-B1C2D3E4F506}")},
        {QStringLiteral("language-choice"), QStringLiteral("FALSE")},
        {QStringLiteral("default-language"), QString()},
    };
    // These lists keep the order of their lines; mediaPasswords, componentSizes and mediaFiles
    // hold their fields flat, two or three items per line read, and compilerVariables holds a name
    // then its value.
    QStringList plugins, mediaPasswords, componentSizes, mediaFiles, compilerVariables;
    QList<Command> commands;
};

// Appends the pieces only when splitting at '|' gives exactly parts of them: "A|B" with 2 adds A
// and B, while "A|B|C" or an empty value adds nothing.
bool splitInto(const QString& value, int parts, QStringList& target)
{
    const QStringList items = value.split(u'|');
    if (items.size() != parts)
        return false;
    target.append(items);
    return true;
}

// Every text reaching here was checked against the code page when its description line
// was read; the generated lines are ASCII.
void appendLine(QByteArray& out, const QString& line)
{
    // A text that does not encode still leaves an empty line, so the line count, and with it the
    // place of every later field, stays the same.
    out.append(tarn::text::EncodeAnsiText(line).value_or(QByteArray()));
    out.append("\r\n");
}

void appendList(QByteArray& out, const QStringList& items)
{
    for (const QString& item : items)
        appendLine(out, item);
    // The closing "$" is written even for an empty list.
    appendLine(out, QStringLiteral("$"));
}

} // namespace

QString GeneratedBlockId(int commandIndex)
{
    // The twelve-digit tail is the command index plus one, zero-padded: index 0 gives
    // 000000000001, and index 41 gives 000000000042.
    return QStringLiteral("{5C0FFEE0-0000-4000-8000-%1}").arg(commandIndex + 1, 12, 10, QLatin1Char('0'));
}

QByteArray PackScript(const QString& description, QString* error)
{
    Script script;
    auto fail = [&](int lineNo, const QString& why) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(lineNo).arg(why);
        return QByteArray();
    };

    // Splitting on LF and chopping a trailing CR lets LF and CRLF descriptions read alike; line
    // numbers in errors count from 1.
    const QStringList lines = description.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        if (line.endsWith(u'\r'))
            line.chop(1);
        const int lineNo = i + 1;
        const QString trimmedLine = line.trimmed();
        // Lines whose trimmed text starts with '#' are comments and skip the code-page check;
        // every other line is checked, blank ones included.
        if (!trimmedLine.startsWith(u'#')) {
            // The stored script is Windows-1252 text: a character it cannot hold would
            // reach the setup program as something else.
            const qsizetype bad = tarn::text::FirstNonAnsiCharacter(line);
            if (bad >= 0) {
                // toUcs4 from the bad position gives the whole code point even when it takes two
                // UTF-16 units; a code of 0x3B1 is shown as U+03B1.
                const char32_t code = QStringView(line).mid(bad).toUcs4().value(0);
                const QString hex = QString::number(static_cast<uint>(code), 16).toUpper().rightJustified(4, u'0');
                return fail(lineNo, QStringLiteral("the character \"") + QString::fromUcs4(&code, 1) + QStringLiteral("\" (U+") + hex
                                        + QStringLiteral(") has no place in the Windows-1252 code page of install scripts"));
            }
        }
        // This test runs on the untrimmed line, so only a '|' in the first column starts a
        // parameter; the parameter keeps every blank after the one blank that may follow the bar.
        if (line.startsWith(u'|')) {
            if (script.commands.isEmpty())
                return fail(lineNo, QStringLiteral("a parameter before the first command"));
            script.commands.last().parameters.append(line.startsWith(QLatin1String("| ")) ? line.mid(2) : line.mid(1));
            continue;
        }
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(u'#'))
            continue;
        if (trimmed.startsWith(u'>')) {
            Command c;
            c.name = trimmed.mid(1).trimmed();
            script.commands.append(c);
            continue;
        }
        if (trimmed.startsWith(u'@')) {
            if (script.commands.isEmpty())
                return fail(lineNo, QStringLiteral("a command option before the first command"));
            Command& c = script.commands.last();
            // The option name runs to the first blank and the value is the rest: "@block {X}" sets
            // blockId to {X}, and "@disabled" needs no value.
            const qsizetype blank = trimmed.indexOf(u' ');
            const QString option = blank < 0 ? trimmed.mid(1) : trimmed.mid(1, blank - 1);
            const QString value = blank < 0 ? QString() : trimmed.mid(blank + 1);
            if (option == QLatin1String("disabled"))
                c.disabled = true;
            else if (option == QLatin1String("media"))
                c.media = value;
            else if (option == QLatin1String("media-id"))
                c.mediaId = value;
            else if (option == QLatin1String("block")) {
                c.blockId = value;
                c.explicitBlock = true;
            } else
                return fail(lineNo, QStringLiteral("unknown command option @") + option);
            continue;
        }
        // The split is at the first colon only, so a value may itself contain colons.
        const qsizetype colon = trimmed.indexOf(u':');
        if (colon < 0)
            return fail(lineNo, QStringLiteral("expected \"key: value\", \"> Command\", \"@option\" or \"| parameter\""));
        const QString key = trimmed.left(colon).trimmed();
        const QString value = trimmed.mid(colon + 1).trimmed();
        if (script.header.contains(key))
            script.header[key] = value;
        else if (key == QLatin1String("plugin"))
            script.plugins.append(value);
        else if (key == QLatin1String("media-password")) {
            if (!splitInto(value, 2, script.mediaPasswords))
                return fail(lineNo, QStringLiteral("media-password needs BLOCK|STORED"));
        } else if (key == QLatin1String("component")) {
            if (!splitInto(value, 2, script.componentSizes))
                return fail(lineNo, QStringLiteral("component needs NAME|SIZE"));
        } else if (key == QLatin1String("media-file")) {
            if (!splitInto(value, 3, script.mediaFiles))
                return fail(lineNo, QStringLiteral("media-file needs BLOCK|PATH|TARGET"));
        } else if (key == QLatin1String("compiler")) {
            // The split is at the first '=': "A=B=C" gives the name A and the value B=C.
            const qsizetype eq = value.indexOf(u'=');
            if (eq < 0)
                return fail(lineNo, QStringLiteral("compiler needs NAME=VALUE"));
            script.compilerVariables << value.left(eq) << value.mid(eq + 1);
        } else
            return fail(lineNo, QStringLiteral("unknown key ") + key);
    }

    QStringList names, blockIds, parameterLines, flags, media, mediaIds;
    // Block ids are settled here in command order, so a generated id follows the command's
    // position, disabled commands included; explicit ids are taken as written.
    for (int i = 0; i < script.commands.size(); ++i) {
        Command& c = script.commands[i];
        if (!c.explicitBlock)
            c.blockId = GeneratedBlockId(i);
        names.append(c.name);
        blockIds.append(c.blockId);
        // flags and media keep one entry per command, empty where nothing was set, so their
        // positions line up with names and blockIds.
        flags.append(c.disabled ? QStringLiteral("C") : QString());
        media.append(c.media);
        if (!c.mediaId.isEmpty())
            mediaIds << c.mediaId << QString::number(i);
        if (c.parameters.isEmpty())
            continue;
        // Only commands with parameters appear in parameterLines, each as its block id followed by
        // its parameters.
        parameterLines.append(c.blockId);
        for (const QString& p : std::as_const(c.parameters))
            // A lone "$" would end the list: the reader turns the marker back.
            parameterLines.append(p == QLatin1String("$") ? QStringLiteral("$DOLLAR$") : p);
    }

    // From here the order of writes is the file layout: each field is placed by the lines before
    // it, so moving, adding or dropping a write shifts every field after it.
    const auto& h = script.header;
    QByteArray out;
    appendList(out, names);
    appendList(out, blockIds);
    appendList(out, parameterLines);
    appendList(out, flags);
    appendLine(out, h.value(QStringLiteral("product-code")));
    appendLine(out, h.value(QStringLiteral("title")));
    appendList(out, script.plugins);
    appendLine(out, h.value(QStringLiteral("publisher")));
    appendLine(out, h.value(QStringLiteral("contact")));
    appendLine(out, h.value(QStringLiteral("help-link")));
    appendLine(out, h.value(QStringLiteral("update-link")));
    appendLine(out, h.value(QStringLiteral("comments")));
    appendLine(out, h.value(QStringLiteral("version")));
    appendList(out, script.mediaPasswords);
    appendList(out, media);
    appendLine(out, h.value(QStringLiteral("cache-mode")));
    appendList(out, script.componentSizes);
    appendLine(out, h.value(QStringLiteral("revision-code")));
    appendList(out, script.mediaFiles);
    appendLine(out, h.value(QStringLiteral("language-choice")));
    appendLine(out, h.value(QStringLiteral("default-language")));
    appendList(out, mediaIds);
    appendList(out, script.compilerVariables);
    return out;
}

} // namespace tarn::scriptpack
