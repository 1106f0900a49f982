// The design texts of dialog controls, recorded at their first preparation so that
// every later showing expands variables afresh from the design text, and their
// translations from the script's translation tables.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::setup {
struct Translations;
}

namespace tarn::setup::dialogs {

class DialogTextTable {
public:
    // Records the text once per dialog key and control (both upper-cased); a non-empty
    // translation replaces it while a translation is active. An empty text is recorded
    // again each time; look-ups find the first record.
    void RememberDialogText(const QString& key, const QString& name, const QString& text, const Translations* active);
    QString GetDialogText(const QString& key, const QString& name) const;
    // The translation table's text for the dialog (design file name) and control;
    // GetDialogText when the tables have none.
    QString GetTranslatedDialogText(const QString& key, const QString& name, const Translations& tables) const;
    void ClearDialogTexts() { m_entries.clear(); }
    int size() const { return static_cast<int>(m_entries.size() / 3); }

private:
    QStringList m_entries; // key, name, text, ...
};

// Every "\\" becomes "\"; a path that began with "\\" keeps one leading "\\".
QString CollapseBackslashes(const QString& path);

} // namespace tarn::setup::dialogs
