/*
 * Builds and looks up the script command table, keyed by exact name. builtIn fills it from the
 * engine's three command groups, and AddCommand refuses a second handler for a name already
 * claimed.
 */
#include "setup/engine/command_table.h"

#include "setup/engine/command_call.h"
#include "setup/engine/script_error.h"

#include <stdexcept>
#include <string>

namespace tarn::setup {

CommandTable CommandTable::builtIn()
{
    CommandTable table;
    AddFlowControlCommands(table);
    AddVariableCommands(table);
    AddTextCommands(table);
    return table;
}

void CommandTable::add(const CommandSpec& spec)
{
    m_specs.insert(spec.name, spec);
}

const CommandSpec* CommandTable::find(const QString& name) const
{
    const auto it = m_specs.constFind(name);
    return it == m_specs.cend() ? nullptr : &*it;
}

QList<QString> CommandTable::names() const
{
    return m_specs.keys();
}

void AddCommand(CommandTable& table, const char* name, CommandHandler handler, const QList<CheckRule>& checks)
{
    const QString command = QString::fromLatin1(name);
    const CommandSpec* known = table.find(command);
    // Adding the same name again with the same handler just replaces the spec, so adding a group
    // twice changes nothing.
    if (known && known->handler != handler)
        throw std::logic_error(std::string("script command added twice: ") + name);
    table.add(CommandSpec{command, handler, checks});
}

} // namespace tarn::setup
