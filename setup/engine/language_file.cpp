/*
 * Fills a MessageTable from a language file's ANSI lines, one block at a time in file order, and
 * builds wizard captions.
 */
#include "setup/engine/language_file.h"

#include "platform/text/ansi_code_page.h"
#include "platform/files/whole_file.h"
#include "setup/engine/message_table.h"
#include "setup/engine/text_lines.h"

#include <QStringList>

namespace tarn::setup {

namespace {


// Table lines count from 1; first is the list index of the block's first line.
void applyBlock(MessageTable& table, const QStringList& lines, qsizetype first)
{
    for (int line = 1; line <= MessageTable::kBlockLines; ++line)
        table.setLine(line, lines.at(first + line - 1));
}

} // namespace

void LoadLanguageText(MessageTable& table, const QByteArray& bytes, const QString& userLanguage)
{
    const QStringList lines = SplitTextLines(bytes, TextEncoding::Ansi);
    const qsizetype block = MessageTable::kBlockLines;
    // A file shorter than one block fills the rest of the first block with empty texts.
    if (lines.size() < block) {
        QStringList padded = lines;
        while (padded.size() < block)
            padded.append(QString());
        applyBlock(table, padded, 0);
        return;
    }
    applyBlock(table, lines, 0);
    const QString wanted = tarn::text::AnsiUpperText(userLanguage);
    // Headers sit at index 115, 231, 347 and so on, and the test needs the whole block after a
    // header: with 231 lines the block at 116..230 loads, with 230 lines the loop stops.
    for (qsizetype header = block; header + block < lines.size(); header += block + 1) {
        applyBlock(table, lines, header + 1);
        // With an empty user language no header matches, so every complete block loads in turn.
        if (!wanted.isEmpty() && tarn::text::AnsiUpperText(lines.at(header)) == wanted)
            return;
    }
}

bool LoadLanguageFile(MessageTable& table, const QString& nativePath, const QString& userLanguage)
{
    const std::optional<QByteArray> bytes = tarn::files::ReadWholeFile(nativePath, kLanguageFileSizeLimit);
    // When no bytes come back the table keeps what it had.
    if (!bytes)
        return false;
    LoadLanguageText(table, *bytes, userLanguage);
    return true;
}

QString GetWizardCaptionSuffix()
{
    return QStringLiteral(" - Kestrel") + QStringLiteral(" Wizard");
}

QString GetWizardCaption(const QString& title, bool titleOnly)
{
    if (titleOnly)
        return title;
    if (title.isEmpty())
        return QStringLiteral("Kestrel") + QStringLiteral(" Wizard");
    return title + GetWizardCaptionSuffix();
}

} // namespace tarn::setup
