// The variable store of an install-script run: upper-case names with free-text
// values, guarded by one lock so that the interpreter, dialogs and worker threads can
// share it. References are "$NAME$"; "$NEWLINE$" is a line break.
#pragma once

#include "setup/engine/script_error.h"
#include "setup/engine/variable_index.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <atomic>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

namespace tarn::setup {

class MessageTable;

// Context labels of variable writes; only the command-line override label changes
// what a write does.
inline constexpr const char* kContextInjectOverride = "Inject Override Command Line";

class ScriptVariables {
public:
    explicit ScriptVariables(const MessageTable* messages = nullptr) : m_messages(messages) {}
    ScriptVariables(const ScriptVariables&) = delete;
    ScriptVariables& operator=(const ScriptVariables&) = delete;

    void setMessageTable(const MessageTable* messages) { m_messages = messages; }
    // Where a line for the trace log goes when an expansion stops before its text is
    // settled; nowhere without one. Set before the script runs.
    void setTraceSink(std::function<void(const QString&)> sink) { m_traceSink = std::move(sink); }

    bool VariableExists(const QString& name) const;
    // The stored, unexpanded value; nothing for an undefined name.
    std::optional<QString> StoredValue(const QString& name) const;
    // Marks of the stored values of names, read at one moment. A name's mark moves
    // whenever its value may have changed: every write gives the written name a new one
    // (a write a command-line preset refuses leaves it), and so do defining the name,
    // clearing the store and loading it. 0 while the name is undefined. What is worked
    // out from a few values before every command is worked out again only when one of
    // their marks has moved.
    //
    // The caller keeps where the names stand in the store: found on the first read, and
    // again only after the store was cleared or loaded (a name keeps its place until
    // then; an undefined name is looked for on every read), so a read before every
    // command looks no name up.
    template <std::size_t N>
    struct Places {
        std::array<int, N> index{};
        quint64 layout = 0; // the store's layout they were found in; 0: never
    };
    template <std::size_t N>
    std::array<quint64, N> ValueStamps(const std::array<QString, N>& names, Places<N>& places) const
    {
        std::array<quint64, N> stamps{};
        std::lock_guard guard(VariablesLock);
        if (places.layout != m_layout) {
            places.index.fill(-1);
            places.layout = m_layout;
        }
        for (std::size_t k = 0; k < N; ++k) {
            int& i = places.index[k];
            if (i < 0)
                i = placeOfLocked(names[k]);
            stamps[k] = i < 0 ? 0 : m_stamps[static_cast<std::size_t>(i)];
        }
        return stamps;
    }
    // The stored, unexpanded value; raises ScriptError for an undefined name.
    QString GetVariableValue(const QString& name) const;
    // Raises ScriptError for an undefined name. In a silent run a name preset on the
    // command line keeps its preset unless the context is the override itself.
    void SetVariableValue(const QString& name, const QString& value, const QString& context);
    // Defines a new name or sets an existing one; an empty name does nothing.
    void AssignVariable(const QString& name, const QString& value, const QString& context);
    // Defines the name with an empty value when it does not exist yet.
    void DefineIfMissing(const QString& name, const QString& context);
    void ClearVariables();

    QString ExpandVariables(const QString& text) const;
    // The first pass puts every inserted value between double quotes (condition
    // expressions); later passes are plain.
    QString ExpandVariablesQuoted(const QString& text) const;
    // ExpandVariables, then "\\" becomes "\" (a leading "\\" of a network path stays).
    QString ExpandPath(const QString& text) const;
    // name plain or as "$NAME$": its value expanded; "" / "$QOPFNX$" when undefined.
    QString GetExpandedVariable(const QString& nameOrReference) const;
    QString GetVariableOrMissing(const QString& nameOrReference) const;
    bool IsVariableReference(const QString& text, bool lenient) const;

    QString SaveVariablesToText() const;
    void LoadVariablesFromText(const QString& text);

    // Names that "Set Variable" marked to keep (each once, case ignored).
    void AddPersistentVariable(const QString& name);
    QStringList PersistentVariables() const;

    // The silent-mode rule of SetVariableValue.
    void setSilentMode(bool silent) { m_silent.store(silent); }
    void setCommandLinePresets(const QStringList& alternatingNamesAndValues);

    int count() const;
    QStringList names() const;

    // Expansion limits: a value that refers to itself inside longer text would grow on
    // every pass; expansion stops after this many passes, with a line in the trace log
    // when the text still changed. A result longer than the
    // length limit raises ScriptError naming the variable (ExpansionLimitError): a
    // command never works on half a text.
    static constexpr int kMaxExpansionPasses = 64;
    static constexpr qsizetype kMaxExpandedLength = 4 * 1024 * 1024;
    // A pass on the way may be longer than its result: the references it still holds
    // are usually longer than their values. It stays within this bound.
    static constexpr qsizetype kMaxPassLength = 4 * kMaxExpandedLength;

private:
    enum class Quote { Plain, Quoted };
    struct Pass {
        QString text;
        QString lastInserted; // the last variable the pass inserted, empty when none
        QString onlyInserted; // the one variable the pass inserted, empty when none or several
    };
    // One pass over the store's variables in order. A pass text past kMaxPassLength
    // raises the limit error for blame when it is set, else for the variable inserted.
    Pass expandOnePass(const QString& text, Quote quote, const QString& blame) const;
    class DirectPass;
    class OrderedPass;
    QString expandRepeatedly(const QString& original, Quote firstPass) const;
    int indexOfLocked(const QString& upperName) const;
    int placeOfLocked(const QString& name) const;
    static quint64 newMark();
    QString undefinedMessage(int line, const QString& name) const;

    const MessageTable* m_messages;
    std::function<void(const QString&)> m_traceSink;
    mutable std::mutex VariablesLock;
    QStringList m_names;  // upper-case
    QStringList m_values;
    // Stamps and layouts come from one count that never goes back and is shared by every
    // store of the process: no mark is given twice, so neither the stamps nor the places
    // found in one store can pass for another's.
    std::vector<quint64> m_stamps; // of m_values: the mark of each one's last write
    quint64 m_layout = newMark();  // moves when names may change places: clearing, loading
    VariableIndex m_index; // of m_names
    QStringList m_persistent;
    QSet<QString> m_presetNames;
    std::atomic<bool> m_silent{false};
};

// The error of a text that expanding the named variable would make longer than
// ScriptVariables::kMaxExpandedLength.
ScriptError ExpansionLimitError(const QString& name);

// "$NAME$" (first character "$", the only other "$" last) -> "NAME"; otherwise "".
QString ExtractVariableName(const QString& text);
// ExtractVariableName, or the text itself when it is no reference.
QString PlainVariableName(const QString& text);
QString NewlineTokensToText(const QString& text);
QString TextToNewlineTokens(const QString& text);
QString BoolToScriptText(bool flag);
bool ScriptTextToBool(const QString& text);

// "#NAME#" -> value for the pairs of the compiler-variable list, repeated while the
// text changes and still holds "#" (bounded like variable expansion).
QString ExpandCompilerVariables(const QStringList& compilerVariables, const QString& text);

inline const QString kMissingVariable = QStringLiteral("$QOPFNX$");

} // namespace tarn::setup
