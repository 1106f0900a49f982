// The single table of script commands: each name maps to its handler and to the
// parameter rules that the script check applies. Dispatch and the check both read it,
// so a command cannot run without the check knowing its rules.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace tarn::setup {

class CommandCall;
class CheckCall;

using CommandHandler = void (*)(CommandCall& call);
// A check of its own: an error message, or nullopt when the command passes.
using CustomCheck = std::optional<QString> (*)(CheckCall& call);

struct CheckRule {
    enum class Kind {
        Defines,             // the named result variable exists for later checks
        DefinesWhenNotEmpty,
        Required,            // the parameter must not be empty (message)
        DefinedVariable,     // the parameter names a defined variable, plain or "$NAME$"
        DefinedIfReference,  // when the parameter is "$NAME$", NAME must be defined
        Custom,
    };
    Kind kind;
    int parameter = 0;
    QString message;
    CustomCheck custom = nullptr;

    static CheckRule defines(int k) { return {Kind::Defines, k, {}, nullptr}; }
    static CheckRule definesWhenNotEmpty(int k) { return {Kind::DefinesWhenNotEmpty, k, {}, nullptr}; }
    static CheckRule required(int k, const QString& message) { return {Kind::Required, k, message, nullptr}; }
    static CheckRule definedVariable(int k) { return {Kind::DefinedVariable, k, {}, nullptr}; }
    static CheckRule definedIfReference(int k) { return {Kind::DefinedIfReference, k, {}, nullptr}; }
    static CheckRule customCheck(CustomCheck check) { return {Kind::Custom, 0, {}, check}; }
};

struct CommandSpec {
    QString name;
    CommandHandler handler = nullptr;
    QList<CheckRule> checks;
};

class CommandTable {
public:
    // The engine's own commands (flow control, variables, text). Each command group
    // above the engine adds its own commands with their rules; the setup program's
    // shell puts them all together.
    static CommandTable builtIn();

    void add(const CommandSpec& spec);
    // Names match exactly (case-sensitive).
    const CommandSpec* find(const QString& name) const;
    QList<QString> names() const;

    // Commands the script names as plug-in commands run through this handler; the
    // setup program sets it with the plug-in command group.
    CommandHandler pluginHandler() const { return m_pluginHandler; }
    void setPluginHandler(CommandHandler handler) { m_pluginHandler = handler; }

private:
    CommandHandler m_pluginHandler = nullptr;
    QHash<QString, CommandSpec> m_specs;
};

// Command groups, one file each.
void AddFlowControlCommands(CommandTable& table);
void AddVariableCommands(CommandTable& table);
void AddTextCommands(CommandTable& table);

// Adds a command of a group with its check rules; adding a group again changes nothing.
// A name the table already knows with another handler is a fault of this program (two
// groups claiming one command): it throws std::logic_error.
void AddCommand(CommandTable& table, const char* name, CommandHandler handler, const QList<CheckRule>& checks = {});

// The handler of commands that do nothing when run.
void RunNothing(CommandCall& call);

} // namespace tarn::setup
