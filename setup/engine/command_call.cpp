/*
 * Writes a command's result into the variable that a parameter names, defining it first so the
 * write has a target; setResult also takes "$NAME$", while setResultPlain uses the parameter as
 * written.
 */
#include "setup/engine/command_call.h"

namespace tarn::setup {

void CommandCall::setResult(int k, const QString& value)
{
    const QString name = PlainVariableName(param(k));
    if (name.isEmpty())
        return;
    vars().DefineIfMissing(name, actionContext());
    vars().SetVariableValue(name, value, actionContext());
}

void CommandCall::setResultPlain(int k, const QString& value)
{
    const QString name = param(k);
    if (name.isEmpty())
        return;
    vars().DefineIfMissing(name, actionContext());
    vars().SetVariableValue(name, value, actionContext());
}

} // namespace tarn::setup
