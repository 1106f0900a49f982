// The check that runs before a script: balanced blocks, labels, wizard-loop bodies and
// each command's parameter rules from the command table. A script that fails is not
// run at all.
#pragma once

#include "setup/engine/engine_context.h"

#include <QSet>

namespace tarn::setup {

// The value CheckScript returns for a script whose Ends do not match its blocks.
inline constexpr int kEndImbalance = 2147483644;
// The exit code of a setup run whose script fails the check.
inline constexpr int kScriptCheckExitCode = 314;

class CheckCall {
public:
    CheckCall(EngineContext& context, int index, const QSet<QString>& labels)
        : ctx(context), labels(labels), m_index(index) {}
    EngineContext& ctx;
    const QSet<QString>& labels; // upper-case label names
    int index() const { return m_index; }
    QString param(int k) const { return ctx.lists.parameter(m_index, k); }
    void define(const QString& name);

private:
    int m_index;
};

// -1 and "Script compiled successfully" when the script passes; otherwise the index of
// the first offending command (kEndImbalance for unmatched Ends) and the reason. The
// variable store is used for the check and left defined as the check left it.
int CheckScript(EngineContext& ctx, QString& message);
int CompileScript(EngineContext& ctx, QString& message);

// Every predefined variable name, in the order the check defines them.
const QStringList& PredefinedVariableNames();

} // namespace tarn::setup
