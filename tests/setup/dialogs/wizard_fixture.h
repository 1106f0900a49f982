// Test helper: a setup run in this process with the real dialog manager. Dialogs are
// written as text forms (with their rule lines) into the support folder of a fresh
// machine root; a driver answers each waited dialog with the next scripted step.
#pragma once

#include "tests/support/script_text.h"

#include "setup/dialogs/pool_template.h"
#include "setup/dialogs/wizard_dialog_manager.h"
#include "setup/dialogs/wizard_session.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/interpreter.h"
#include "setup/shell/shell_services.h"

#include <QTemporaryDir>
#include <QTimer>

#include <deque>
#include <functional>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace tarn::setup::testing {

using dialogs::DialogControl;
using dialogs::PoolTemplate;

class WizardRun {
public:
    WizardRun();
    ~WizardRun();

    // Writes <name>.dfm (the text form; binary when asked) and its rule file.
    void addDialog(const QString& name, const QByteArray& textForm, const QStringList& rules = {}, bool binary = false);
    void addSupportFile(const QString& name, const QByteArray& contents);
    // Reads the script description and loads the dialogs of its "Display Dialog"
    // commands, as the start-up routine does.
    void load(const QString& description, bool silent = false);
    ScriptOutcome run();
    ScriptOutcome run(const QString& description, bool silent = false);

    // Steps answer waited dialogs in order; each must end the wait (a click on a
    // control with Tag 1, 2, 3 or 5).
    using Step = std::function<void(PoolTemplate&)>;
    void then(Step step) { m_steps.push_back(std::move(step)); }
    int stepsLeft() const { return static_cast<int>(m_steps.size()); }

    QString value(const QString& name) const { return ctx.ScriptVariables.GetExpandedVariable(name); }
    dialogs::WizardSession& session() { return *manager.session(); }
    PoolTemplate* dialog(int commandIndex) { return session().find(QString::number(commandIndex)); }
    QString supportNative() const { return m_root.path() + QStringLiteral("/drive_c/setup/support/"); }
    QString rootNative() const { return m_root.path(); }

    EngineContext ctx;
    ShellState state;
    dialogs::WizardDialogManager manager;
    ShellServices services{ctx, state, manager};

private:
    void drive();
    QTemporaryDir m_root;
    std::deque<Step> m_steps;
    QTimer m_driver;
};

// Clicks a control of the dialog by name (a button, label or check box).
void Click(PoolTemplate& form, const QString& control);
DialogControl& Control(PoolTemplate& form, const QString& name);
QString Prop(PoolTemplate& form, const QString& control, const QString& property);

// Script snippets.

} // namespace tarn::setup::testing
