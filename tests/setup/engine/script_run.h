// Test helper: one in-process run of a script description through the packer, the
// reader and RunScript, on a fresh machine root with a package in the support folder.
#pragma once

#include "tests/support/script_text.h"

#include "setup/engine/engine_context.h"
#include "setup/engine/interpreter.h"
#include "tests/support/recording_engine_services.h"
#include "tests/setup/engine/printers.h"

#include <QTemporaryDir>

namespace tarn::setup::testing {

class ScriptRun {
public:
    ScriptRun();
    // Reads the description into the context (the run state can still be changed).
    ScriptRun& load(const QString& description);
    ScriptOutcome run(bool silent = true);
    // load + run.
    ScriptOutcome run(const QString& description, bool silent = true);

    QString value(const QString& name) const { return ctx.ScriptVariables.GetExpandedVariable(name); }
    QString nativeRoot() const { return m_root.path(); }

    RecordingServices services;
    EngineContext ctx{&services};
    static inline const QString kPackage = QStringLiteral("C:\\setup\\support\\product.msi");

private:
    QTemporaryDir m_root;
};

// Script snippets.
QString Mark(const QString& text); // appends text to the variable TRACE
QString IfCmd(const QString& variable, const QString& code, const QString& value, bool negate = false);
QString ElseIfCmd(const QString& variable, const QString& code, const QString& value);

} // namespace tarn::setup::testing
