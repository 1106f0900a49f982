// The script's translation tables, loaded from the support folder when the script's
// language changes, and the translation of script texts.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::setup {

struct Translations {
    QStringList map;       // "translations.Map"
    QStringList lines;     // "translations." + language
    QStringList original;  // "translations.Original"
    QStringList keys;      // title + ".mtx"

    // Reads the four tables from a native folder; a missing file gives an empty table.
    void load(const QString& nativeSupportFolder, const QString& title, const QString& language);
    void clear() { *this = Translations(); }
};

// Reads a text file as ANSI lines (CR LF or LF); empty, with `why` set, when it cannot
// be read. Below the machine root it is reached from the root's handle; anywhere only a
// regular file is read, never waiting on a pipe.
// Text files the setup program reads line by line (translations, message keys,
// command records, INI-style lists) are never larger than this.
inline constexpr qint64 kAnsiTextFileSizeLimit = 16 * 1024 * 1024;

QStringList ReadAnsiLines(const QString& nativePath, QString* why = nullptr);

// The translation of text for the current language; the text itself when the mode,
// the key or the tables say it stays.
QString LocalizeVariableText(const Translations& tables, const QStringList& compilerVariables, const QString& text,
                             const QString& key, int lineOffset);

} // namespace tarn::setup
