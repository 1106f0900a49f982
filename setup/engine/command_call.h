// What a command handler works with: the engine context, the command's index and its
// parameter lines.
#pragma once

#include "setup/engine/engine_context.h"

namespace tarn::setup {

class CommandCall {
public:
    CommandCall(EngineContext& context, int index) : ctx(context), m_index(index) {}

    EngineContext& ctx;

    int index() const { return m_index; }
    QString name() const { return ctx.lists.ScriptCommands.value(m_index); }
    QString blockId() const { return ctx.lists.blockId(m_index); }
    // The k-th parameter line as written.
    QString param(int k) const { return ctx.lists.parameter(m_index, k); }
    QString expanded(int k) const { return ctx.ScriptVariables.ExpandVariables(param(k)); }
    ScriptVariables& vars() { return ctx.ScriptVariables; }
    // The context label of this command's variable writes.
    QString actionContext() const { return name() + QStringLiteral(" Action"); }

    // Writes a result into the variable that parameter k names (plain or "$NAME$"),
    // defining it first; an empty parameter writes nothing.
    void setResult(int k, const QString& value);
    // The same for a result variable that must be written plainly.
    void setResultPlain(int k, const QString& value);

private:
    int m_index;
};

} // namespace tarn::setup
