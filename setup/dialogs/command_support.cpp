#include "setup/dialogs/command_support.h"

#include "setup/dialogs/wizard_session.h"
#include "setup/engine/command_call.h"
#include "setup/engine/translations.h"

namespace tarn::setup::dialogs {

WizardSession& SessionForCommand(CommandCall& call)
{
    WizardSession* s = SessionOf(call.ctx);
    if (!s)
        RunUnavailableCommand(call);
    return *s;
}

QString ExpandedLocalizedParameter(CommandCall& call, int k, int localizedLine)
{
    const QString text = call.expanded(k);
    if (call.vars().GetExpandedVariable(QStringLiteral("LANGUAGE")).isEmpty())
        return text;
    return LocalizeVariableText(call.ctx.translations, call.ctx.lists.CompilerVariables, text, call.blockId(), localizedLine);
}

} // namespace tarn::setup::dialogs
