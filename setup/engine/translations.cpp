/*
 * Loads four line tables from the support folder and maps a script text to its translation.
 * LocalizeVariableText finds the key's index in keys, shifts it by lineOffset, and takes that line
 * of the language table, unless LOCMODE rules it out. It then expands "#NAME#" compiler variables
 * in the chosen line.
 */
#include "setup/engine/translations.h"

#include "platform/paths/native_files.h"
#include "setup/engine/script_variables.h"
#include "setup/engine/text_lines.h"

#include <QDir>

namespace tarn::setup {

QStringList ReadAnsiLines(const QString& nativePath, QString* why)
{
    const std::optional<QByteArray> bytes = tarn::paths::ReadWholeFileAt(nativePath, kAnsiTextFileSizeLimit, why);
    if (!bytes)
        return {};
    return SplitTextLines(*bytes, TextEncoding::Ansi);
}

void Translations::load(const QString& nativeSupportFolder, const QString& title, const QString& language)
{
    const QDir dir(nativeSupportFolder);
    // No why is passed, so a missing or unreadable file quietly leaves its table empty.
    map = ReadAnsiLines(dir.filePath(QStringLiteral("translations.Map")));
    lines = ReadAnsiLines(dir.filePath(QStringLiteral("translations.") + language));
    original = ReadAnsiLines(dir.filePath(QStringLiteral("translations.Original")));
    keys = ReadAnsiLines(dir.filePath(title + QStringLiteral(".mtx")));
}

namespace {

QString compilerVariable(const QStringList& compilerVariables, const QString& name)
{
    // The first pair whose name matches, case ignored, wins. An absent LOCMODE gives "", which
    // matches neither mode.
    for (qsizetype i = 0; i + 1 < compilerVariables.size(); i += 2)
        if (compilerVariables.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return compilerVariables.at(i + 1);
    return {};
}

} // namespace

QString LocalizeVariableText(const Translations& tables, const QStringList& compilerVariables, const QString& text,
                             const QString& key, int lineOffset)
{
    const QString mode = compilerVariable(compilerVariables, QStringLiteral("LOCMODE"));
    // Under VARSONLY, only keys holding both "KNAPWEED$" and "$KNAPWEED" are translated.
    if (mode.compare(QLatin1String("VARSONLY"), Qt::CaseInsensitive) == 0
        && !(key.contains(QLatin1String("KNAPWEED$")) && key.contains(QLatin1String("$KNAPWEED"))))
        return text;
    qsizetype p = -1;
    for (qsizetype i = 0; i < tables.keys.size(); ++i)
        if (tables.keys.at(i).compare(key, Qt::CaseInsensitive) == 0) {
            p = i;
            break;
        }
    if (p < 0)
        return text;
    const qsizetype line = p + lineOffset - 1;
    if (line < 0 || line >= tables.lines.size())
        return text;
    // Under NEWONLY, the text is translated only when the original table holds exactly this text
    // at the same line.
    if (mode.compare(QLatin1String("NEWONLY"), Qt::CaseInsensitive) == 0
        && (line >= tables.original.size() || tables.original.at(line) != text))
        return text;
    return ExpandCompilerVariables(compilerVariables, tables.lines.at(line));
}

} // namespace tarn::setup
