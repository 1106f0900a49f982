// The component commands of the install script: define, delete, hide, lock, select
// components and ask for their state and size.
#include "setup/dialogs/feature_tree.h"
#include "setup/dialogs/command_support.h"
#include "setup/dialogs/wizard_session.h"
#include "setup/engine/command_call.h"
#include "setup/engine/command_table.h"
#include "setup/engine/translations.h"
#include "setup/shell/disk_space.h"
#include "setup/shell/shell_services.h"

namespace tarn::setup::dialogs {

namespace {

// The session's component model; SessionForCommand throws when the run has no wizard session, so
// every command below reports that as a script error.
ComponentModel& components(CommandCall& call)
{
    return SessionForCommand(call).shell.components;
}


// The script's spelling of a selection state, as stored in ComponentSelected and written back to
// script variables.
QString stateText(bool selected)
{
    return selected ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
}

bool isDeleted(const ComponentModel& m, const QString& name)
{
    return IsComponentListed(m.DeletedComponents, name);
}

// Removes the first entry equal to the name, ignoring ASCII case.
void removeFirst(QStringList& list, const QString& name)
{
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list.at(i).compare(name, Qt::CaseInsensitive) == 0) {
            list.removeAt(i);
            return;
        }
}

// The position of a name among the names of the size list (even positions only).
qsizetype sizeEntry(const ComponentModel& m, const QString& name, Qt::CaseSensitivity cs)
{
    // ComponentSizes is a flat list of name, size pairs, so names sit at even positions and each
    // size right after its name; with A, 0, B, 1200 the name B is found at 2 and its size read at
    // 3.
    for (qsizetype i = 0; i < m.ComponentSizes.size(); i += 2)
        if (m.ComponentSizes.at(i).compare(name, cs) == 0)
            return i;
    return -1;
}

void padDescriptions(ComponentModel& m, int position)
{
    while (m.ComponentDescriptions.size() <= position)
        m.ComponentDescriptions.append(QString());
}

// Defining an existing name revives it: it leaves the deleted list, gets the new description and a
// size pair of 0 if it had none, but a selection already recorded is kept and only an empty one
// takes the given state.
void defineComponent(ComponentModel& m, const QString& name, const QString& description, bool selected)
{
    int p = m.indexOf(name);
    if (p >= 0) {
        removeFirst(m.DeletedComponents, name);
        padDescriptions(m, p);
        if (sizeEntry(m, name, Qt::CaseInsensitive) < 0)
            m.ComponentSizes << name << QStringLiteral("0");
        m.ComponentDescriptions[p] = description;
        while (m.ComponentSelected.size() <= p)
            m.ComponentSelected.append(QString());
        if (m.ComponentSelected.at(p).isEmpty())
            m.ComponentSelected[p] = stateText(selected);
        return;
    }
    // A new name goes last; selections before its position are padded with FALSE so that its state
    // lands at the same index as its name and description.
    m.ComponentNames.append(name);
    p = static_cast<int>(m.ComponentNames.size() - 1);
    padDescriptions(m, p);
    m.ComponentDescriptions[p] = description;
    if (sizeEntry(m, name, Qt::CaseInsensitive) < 0)
        m.ComponentSizes << name << QStringLiteral("0");
    while (m.ComponentSelected.size() < p)
        m.ComponentSelected.append(QStringLiteral("FALSE"));
    m.ComponentSelected.append(stateText(selected));
}

// Unknown, deleted and never-selected components all read as not selected.
bool componentState(const ComponentModel& m, const QString& name)
{
    const int p = m.indexOf(name);
    if (p < 0 || isDeleted(m, name) || p >= m.ComponentSelected.size())
        return false;
    return ScriptTextToBool(m.ComponentSelected.at(p));
}

void runGetComponentSpace(CommandCall& call)
{
    ComponentModel& m = components(call);
    // Without a variable to receive the result the command does nothing; an empty component name
    // asks for the total the selection requires instead of one component's size.
    if (call.param(2).isEmpty())
        return;
    const QString name = ExpandedLocalizedParameter(call, 1, 1);
    const qint64 size = name.isEmpty() ? GetRequiredSpace(m) : GetComponentSize(m, name);
    call.setResult(2, QString::number(size));
}

void runGetComponentState(CommandCall& call)
{
    ComponentModel& m = components(call);
    call.setResult(2, stateText(componentState(m, ExpandedLocalizedParameter(call, 1, 1))));
}

void runSetComponentState(CommandCall& call)
{
    ComponentModel& m = components(call);
    const int p = m.indexOf(ExpandedLocalizedParameter(call, 1, 1));
    if (p < 0)
        return;
    while (m.ComponentSelected.size() <= p)
        m.ComponentSelected.append(QStringLiteral("FALSE"));
    m.ComponentSelected[p] = stateText(ScriptTextToBool(call.param(2)));
}

void runSetComponentSpace(CommandCall& call)
{
    ComponentModel& m = components(call);
    const QString name = ExpandedLocalizedParameter(call, 1, 1);
    bool ok = false;
    // The size must read as a whole number after trimming and the component must be known;
    // otherwise the command changes nothing.
    const qint64 size = call.expanded(2).trimmed().toLongLong(&ok);
    if (!ok || m.indexOf(name) < 0)
        return;
    const qsizetype entry = sizeEntry(m, name.toUpper(), Qt::CaseInsensitive);
    // An existing pair gets its size replaced; a name without one gets a new pair at the end.
    if (entry >= 0 && entry + 1 < m.ComponentSizes.size())
        m.ComponentSizes[entry + 1] = QString::number(size);
    else
        m.ComponentSizes << name << QString::number(size);
}

void runSetComponentChoice(CommandCall& call)
{
    ComponentModel& m = components(call);
    const QString name = ExpandedLocalizedParameter(call, 1, 1);
    // TRUE removes the name from the locked list; FALSE adds a known name to it, once only.
    if (ScriptTextToBool(call.param(2)))
        removeFirst(m.LockedComponents, name);
    else if (m.indexOf(name) >= 0 && !IsComponentListed(m.LockedComponents, name))
        m.LockedComponents.append(name);
}

void runSetComponentVisibility(CommandCall& call)
{
    ComponentModel& m = components(call);
    const QString name = ExpandedLocalizedParameter(call, 1, 1);
    if (ScriptTextToBool(call.param(2)))
        removeFirst(m.HiddenComponents, name);
    else if (m.indexOf(name) >= 0 && !IsComponentListed(m.HiddenComponents, name))
        m.HiddenComponents.append(name);
}

void runDeleteComponent(CommandCall& call)
{
    ComponentModel& m = components(call);
    const QString name = ExpandedLocalizedParameter(call, 1, 1);
    // Deleting only marks the name: it stays in the names list, so its index keeps its description
    // and state, and Define Component can revive it.
    if (m.indexOf(name) >= 0 && !isDeleted(m, name))
        m.DeletedComponents.append(name);
}

void runDefineComponent(CommandCall& call)
{
    ComponentModel& m = components(call);
    const QString untranslated = call.expanded(1);
    const QString name = ExpandedLocalizedParameter(call, 1, 1);
    const QString description = ExpandedLocalizedParameter(call, 3, 2);
    // When a language translates the name, a nonzero size recorded under the untranslated name is
    // copied to a pair under the translated one, so size queries by the shown name find it.
    if (name != untranslated) {
        const qint64 size = GetComponentSize(m, untranslated);
        if (size != 0)
            m.ComponentSizes << name << QString::number(size);
    }
    defineComponent(m, name, description, ScriptTextToBool(call.param(2)));
}

} // namespace

void AddComponentCommands(CommandTable& table)
{
    // The rule is given parameter 2, the variable these two commands write their result into.
    AddCommand(table, "Get Component Space", runGetComponentSpace, {CheckRule::definesWhenNotEmpty(2)});
    AddCommand(table, "Get Component State", runGetComponentState, {CheckRule::definesWhenNotEmpty(2)});
    AddCommand(table, "Set Component State", runSetComponentState);
    AddCommand(table, "Set Component Space", runSetComponentSpace);
    AddCommand(table, "Set Component Choice", runSetComponentChoice);
    AddCommand(table, "Set Component Visibility", runSetComponentVisibility);
    AddCommand(table, "Delete Component", runDeleteComponent);
    AddCommand(table, "Define Component", runDefineComponent);
}

} // namespace tarn::setup::dialogs
