// Language files of the setup program: a first block of 115 lines (the default
// language), then pairs of a language-name line and a block of 115 lines.
#pragma once

#include <QByteArray>
#include <QString>

namespace tarn::setup {

// A block of 115 short lines per language: kilobytes per language.
inline constexpr qint64 kLanguageFileSizeLimit = 16 * 1024 * 1024;

class MessageTable;

// Loads blocks in order until the block whose header names userLanguage (case
// ignored); without a match the last complete block stays loaded. A block that the
// file ends in the middle of is ignored, so a cut-off file never leaves the table half
// in one language and half empty. False when the file cannot be read.
bool LoadLanguageFile(MessageTable& table, const QString& nativePath, const QString& userLanguage);
void LoadLanguageText(MessageTable& table, const QByteArray& bytes, const QString& userLanguage);

// The wizard caption: the title alone with the title-only flag, else title + " - " +
// "Kestrel" + " Wizard" ("Kestrel Wizard" without a title).
QString GetWizardCaption(const QString& title, bool titleOnly);
QString GetWizardCaptionSuffix();

} // namespace tarn::setup
