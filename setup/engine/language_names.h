// Language names of translation files and language files, and the user's language.
#pragma once

#include <QString>

namespace tarn::setup {

// By the name table (upper-cased comparison); "1033" for a name it does not know.
QString LanguageNameToLcid(const QString& name);
// The table's name; for another identifier the name of its base language when that
// language is not English; otherwise empty.
QString LcidToLanguageName(int lcid);
// The language identifier of the user's locale (the system locale here); 0 when unknown.
// defaultLanguageItem selects the default-language item (as used by the language
// choice) rather than the locale's own language; both read the same locale here.
int GetUserLanguageId(bool defaultLanguageItem);

} // namespace tarn::setup
