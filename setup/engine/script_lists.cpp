/*
 * Accessors over ScriptLists that give an empty or neutral answer for out-of-range indexes, plus
 * look-ups over its flat pair lists. buildIndexes turns CommandMediaIds into mediaIdByCommand,
 * which GetCommandMediaId reads, so it has to run again after those lists change.
 */
#include "setup/engine/script_lists.h"

#include "setup/engine/script_error.h"

namespace tarn::setup {

bool ScriptLists::isDisabled(int index) const
{
    // An out-of-range index counts as enabled.
    return index >= 0 && index < ScriptCommandFlags.size() && ScriptCommandFlags.at(index) == QLatin1String("C");
}

QString ScriptLists::blockId(int index) const
{
    return index >= 0 && index < ScriptCommandBlockIds.size() ? ScriptCommandBlockIds.at(index) : QString();
}

QString ScriptLists::parameter(int index, int k) const
{
    return ScriptParameterBlocks.commandParameter(index, k);
}

void ScriptLists::buildIndexes()
{
    mediaIdByCommand.clear();
    // The command index is the second item of each pair, and for a repeated index the first pair
    // wins: {"F1","3","F2","3"} maps "3" to "F1".
    for (qsizetype i = 1; i < CommandMediaIds.size(); i += 2)
        if (!mediaIdByCommand.contains(CommandMediaIds.at(i)))
            mediaIdByCommand.insert(CommandMediaIds.at(i), CommandMediaIds.at(i - 1));
}

QString GetCommandMediaId(const ScriptLists& lists, int commandIndex, bool allowMissing)
{
    // Keys are decimal text, so command 3 is looked up as "3".
    const auto it = lists.mediaIdByCommand.constFind(QString::number(commandIndex));
    if (it != lists.mediaIdByCommand.cend())
        return *it;
    if (allowMissing)
        return {};
    throw ScriptError(QStringLiteral("Unable to obtain command headers. Please rebuild your project."));
}

QString LookupMediaPassword(const ScriptLists& lists, const QString& blockName)
{
    // Both names are upper-cased before the locale-aware compare; the first matching pair wins,
    // and a trailing name without a password is ignored.
    for (qsizetype i = 0; i + 1 < lists.MediaPasswords.size(); i += 2)
        if (QString::localeAwareCompare(lists.MediaPasswords.at(i).toUpper(), blockName.toUpper()) == 0)
            return lists.MediaPasswords.at(i + 1);
    return {};
}

QString UnscrambleMediaPassword(const QString& stored)
{
    QString mixed;
    mixed.reserve(stored.size());
    // Stored "1g" becomes "1f" here ('g' xor 1 is 'f'), which the loop below reads as 15 * 16 + 1,
    // the character 241.
    for (qsizetype i = 0; i < stored.size(); ++i)
        mixed.append(QChar(static_cast<char16_t>((stored.at(i).unicode() ^ static_cast<unsigned>(i % 256)) & 0xFFFF)));

    auto digit = [](QChar c) -> int {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9')
            return u - '0';
        if (u >= 'a' && u <= 'f')
            return u - 'a' + 10;
        if (u >= 'A' && u <= 'F')
            return u - 'A' + 10;
        // Any character that is not a hexadecimal digit counts as 0.
        return 0;
    };
    QString result;
    // An odd trailing character is dropped.
    for (qsizetype i = 0; i + 1 < mixed.size(); i += 2)
        result.append(QChar(static_cast<char16_t>(digit(mixed.at(i + 1)) * 16 + digit(mixed.at(i)))));
    return result;
}

} // namespace tarn::setup
