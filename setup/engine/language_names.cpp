/*
 * Maps between language names, numeric language ids and the system locale through one table. Names
 * match upper-cased, an unknown name gives 1033, and an id without its own entry falls back by the
 * bits under kPrimaryMask.
 */
#include "setup/engine/language_names.h"

#include "platform/text/ansi_code_page.h"

#include <QLocale>

namespace tarn::setup {

namespace {

struct LanguageName {
    const char* name;
    int lcid;
    QLocale::Language language;
    QLocale::Territory territory; // AnyTerritory: every territory of the language
};

// Order matters: each lookup takes the first matching entry.
const LanguageName kLanguages[] = {
    {"Arabic", 1025, QLocale::Arabic, QLocale::AnyTerritory},
    {"Catalan", 1027, QLocale::Catalan, QLocale::AnyTerritory},
    {"Chinese (Taiwan)", 1028, QLocale::Chinese, QLocale::Taiwan},
    {"Chinese (PRC)", 2052, QLocale::Chinese, QLocale::China},
    {"Czech", 1029, QLocale::Czech, QLocale::AnyTerritory},
    {"Danish", 1030, QLocale::Danish, QLocale::AnyTerritory},
    {"German", 1031, QLocale::German, QLocale::Germany},
    {"Greek", 1032, QLocale::Greek, QLocale::AnyTerritory},
    {"English", 1033, QLocale::English, QLocale::UnitedStates},
    {"Spanish", 3082, QLocale::Spanish, QLocale::Spain},
    {"Estonian", 1061, QLocale::Estonian, QLocale::AnyTerritory},
    {"Basque", 1069, QLocale::Basque, QLocale::AnyTerritory},
    {"Finnish", 1035, QLocale::Finnish, QLocale::AnyTerritory},
    {"French", 1036, QLocale::French, QLocale::France},
    {"Hebrew", 1037, QLocale::Hebrew, QLocale::AnyTerritory},
    {"Hungarian", 1038, QLocale::Hungarian, QLocale::AnyTerritory},
    {"Italian", 1040, QLocale::Italian, QLocale::Italy},
    {"Japanese", 1041, QLocale::Japanese, QLocale::AnyTerritory},
    {"Korean", 1042, QLocale::Korean, QLocale::AnyTerritory},
    {"Lithuanian", 1063, QLocale::Lithuanian, QLocale::AnyTerritory},
    {"Latvian", 1062, QLocale::Latvian, QLocale::AnyTerritory},
    {"Dutch", 1043, QLocale::Dutch, QLocale::Netherlands},
    {"Norwegian", 1044, QLocale::NorwegianBokmal, QLocale::AnyTerritory},
    {"Polish", 1045, QLocale::Polish, QLocale::AnyTerritory},
    {"Portugese (Brazil)", 1046, QLocale::Portuguese, QLocale::Brazil},
    {"Portugese (Portugal)", 2070, QLocale::Portuguese, QLocale::Portugal},
    {"Romanian", 1048, QLocale::Romanian, QLocale::AnyTerritory},
    {"Russian", 1049, QLocale::Russian, QLocale::AnyTerritory},
    {"Croatian", 1050, QLocale::Croatian, QLocale::AnyTerritory},
    {"Slovak", 1051, QLocale::Slovak, QLocale::AnyTerritory},
    {"Swedish", 1053, QLocale::Swedish, QLocale::AnyTerritory},
    {"Thai", 1054, QLocale::Thai, QLocale::AnyTerritory},
    {"Turkish", 1055, QLocale::Turkish, QLocale::AnyTerritory},
    {"Slovenian", 1060, QLocale::Slovenian, QLocale::AnyTerritory},
    {"Vietnamese", 1066, QLocale::Vietnamese, QLocale::AnyTerritory},
};

// Ids of one language agree in these low bits: 3082 and 2058 both give 10.
constexpr int kPrimaryMask = 0x3FF;
constexpr int kSecondarySublanguage = 0x0800; // the second variant of a language

} // namespace

QString LanguageNameToLcid(const QString& name)
{
    const QString upper = tarn::text::AnsiUpperText(name);
    for (const LanguageName& l : kLanguages)
        if (tarn::text::AnsiUpperText(QString::fromLatin1(l.name)) == upper)
            return QString::number(l.lcid);
    // Unknown names, the empty one included, give the English entry's id.
    return QStringLiteral("1033");
}

QString LcidToLanguageName(int lcid)
{
    for (const LanguageName& l : kLanguages)
        if (l.lcid == lcid)
            return QString::fromLatin1(l.name);
    // Another variant of a language: its base language's name, unless that reads as
    // English (the table's fallback).
    for (const LanguageName& l : kLanguages) {
        if ((l.lcid & kPrimaryMask) != (lcid & kPrimaryMask))
            continue;
        const QString base = QString::fromLatin1(l.name);
        // Entries for a region are skipped: a Chinese id without its own entry finds only such
        // entries and gives empty.
        if (base.contains(u'('))
            continue;
        // 2058 has no entry; Spanish shares its low bits and has no parenthesis, so "Spanish"
        // comes back. 2057 finds English, which maps to "1033", so the result is empty.
        return LanguageNameToLcid(base) != QLatin1String("1033") ? base : QString();
    }
    return {};
}

// The argument is ignored; every call reads the system locale.
int GetUserLanguageId(bool)
{
    const QLocale locale = QLocale::system();
    // A language-wide entry matches any territory; an entry with a territory matches only its own.
    for (const LanguageName& l : kLanguages)
        if (l.language == locale.language() && (l.territory == QLocale::AnyTerritory || l.territory == locale.territory()))
            return l.lcid;
    // Otherwise the language's first entry gives its low bits plus the second-variant bit: German
    // in Austria gives 1031 & 0x3FF | 0x800 = 2055, which LcidToLanguageName turns into "German".
    for (const LanguageName& l : kLanguages)
        if (l.language == locale.language())
            return (l.lcid & kPrimaryMask) | kSecondarySublanguage;
    // 0 when the system language has no entry at all; LcidToLanguageName gives empty for it.
    return 0;
}

} // namespace tarn::setup
