#include "setup/dialogs/command_support.h"

#include "setup/dialogs/wizard_session.h"
#include "setup/engine/command_call.h"
#include "setup/engine/translations.h"

#include <stdexcept>

namespace tarn::setup::dialogs {

WizardSession& SessionForCommand(CommandCall& call)
{
    WizardSession* s = SessionOf(call.ctx);
    // The wizard adds these commands with its session; a command without one is a fault
    // of this program, reported as the script's error rather than a crash.
    if (!s)
        throw std::logic_error("no wizard session for " + call.name().toStdString());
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
