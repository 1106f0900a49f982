// The setup program's own localizable texts: 94 entries with English defaults, each
// filled from one line of a language block (lines 91 to 111 of a block are read and
// not used). A language file replaces the table as a whole.
#pragma once

#include <QString>

#include <array>
#include <mutex>

namespace tarn::setup {

// Block line numbers of the entries the engine and its neighbours show.
enum class Message : int {
    BytesUnit = 6,
    KilobytesUnit = 7,
    MegabytesUnit = 8,
    GetUndefinedVariable = 9,
    SetUndefinedVariable = 10,
    GeneralSetupFailure = 19,
    RuntimeErrorInSetupScript = 20,
    WizardCaption = 23,
    Ok = 38,
    Cancel = 39,
    SelectSetupLanguage = 89,
    SelectLanguagePrompt = 90,
};

class MessageTable {
public:
    static constexpr int kBlockLines = 115;

    MessageTable() { reset(); }

    // Back to the English defaults.
    void reset();
    // The entry filled from block line n (1 to 115); empty for the unused lines 91-111
    // and for numbers outside the block.
    QString text(int line) const;
    QString text(Message m) const { return text(static_cast<int>(m)); }
    // Stores block line n; lines that hold no entry are ignored.
    void setLine(int line, const QString& value);
    static bool holdsEntry(int line);
    static QString englishDefault(int line);

private:
    mutable std::mutex m_lock; // workers read texts while the main thread may load a language
    std::array<QString, kBlockLines + 1> m_lines;
};

} // namespace tarn::setup
