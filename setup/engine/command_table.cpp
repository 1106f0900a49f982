#include "setup/engine/command_table.h"

#include <stdexcept>
#include <string>

namespace tarn::setup {

CommandTable CommandTable::builtIn()
{
    CommandTable table;
    AddFlowControlCommands(table);
    AddVariableCommands(table);
    AddTextCommands(table);
    AddPendingCommands(table);
    table.setPluginHandler(RunUnavailableCommand);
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

bool CommandTable::replaceHandler(const QString& name, CommandHandler handler)
{
    const auto it = m_specs.find(name);
    if (it == m_specs.end())
        return false;
    it->handler = handler;
    it->built = true;
    return true;
}

QList<QString> CommandTable::names() const
{
    return m_specs.keys();
}

void PlugHandler(CommandTable& table, const char* name, CommandHandler handler)
{
    if (!table.replaceHandler(QString::fromLatin1(name), handler))
        throw std::logic_error(std::string("unknown script command: ") + name);
}

} // namespace tarn::setup
