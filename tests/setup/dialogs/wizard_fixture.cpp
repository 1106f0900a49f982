/*
 * Drives whole installer runs against a machine root of its own for dialog tests. WizardRun points
 * TARN_ROOT at that root, makes the setup, support and temp folders and fills the run context with
 * the matching C:\setup paths. Tests then write forms and support files, and load packs and parses
 * a script and loads the form of each Display Dialog command, so files must be added first. During
 * run a 5 ms timer calls drive, which hands each newly shown dialog the next queued step.
 */
#include "tests/setup/dialogs/wizard_fixture.h"

#include "setup/dialogs/property_adapters.h"
#include "setup/engine/script_reader.h"
#include "tools/formwriter/form_writer.h"
#include "tools/scriptpack/script_packer.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tarn::setup::testing {

WizardRun::WizardRun()
{
    qputenv("TARN_ROOT", m_root.path().toLocal8Bit());
    QDir(m_root.path()).mkpath(QStringLiteral("drive_c/setup/support"));
    QDir(m_root.path()).mkpath(QStringLiteral("drive_c/setup/temp"));
    ctx.run.SetupFolder = QStringLiteral("C:\\setup\\");
    ctx.run.ExeFile = QStringLiteral("C:\\setup\\setup.exe");
    ctx.run.SetupBaseName = QStringLiteral("setup");
    ctx.run.SupportFolder = QStringLiteral("C:\\setup\\support\\");
    ctx.run.TempFolder = QStringLiteral("C:\\setup\\temp\\");
    // RunScript in run is given this package path, so the file must exist even though it stays
    // empty; a failure to create it is reported but construction goes on.
    QFile package(m_root.path() + QStringLiteral("/drive_c/setup/support/setup.msi"));
    if (!package.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot create the package file";
    ctx.setServices(&services);
    manager.Attach(ctx, state);
    m_driver.setInterval(5);
    QObject::connect(&m_driver, &QTimer::timeout, [this] { drive(); });
}

WizardRun::~WizardRun()
{
    // Stopping the timer first keeps drive from reaching dialogs while FreeDialogs releases them.
    m_driver.stop();
    manager.FreeDialogs();
}

// A binary form is converted from the text one, and an empty result fails the test before anything
// is written; rules go to name.dfm.vaqf as Latin-1 lines, each ending in CRLF.
void WizardRun::addDialog(const QString& name, const QByteArray& textForm, const QStringList& rules, bool binary)
{
    QByteArray contents = textForm;
    if (binary) {
        QString error;
        contents = tarn::formwriter::ConvertTextForm(textForm, &error);
        ASSERT_FALSE(contents.isEmpty()) << error.toStdString();
    }
    addSupportFile(name + QStringLiteral(".dfm"), contents);
    if (!rules.isEmpty())
        addSupportFile(name + QStringLiteral(".dfm.vaqf"), rules.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
}

void WizardRun::addSupportFile(const QString& name, const QByteArray& contents)
{
    QFile f(supportNative() + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contents);
}

void WizardRun::load(const QString& description, bool silent)
{
    QString error;
    const QByteArray stored = tarn::scriptpack::PackScript(description, &error);
    ASSERT_FALSE(stored.isEmpty()) << error.toStdString();
    ctx.lists = ParseInstallScript(stored);
    ctx.run.SilentMode = silent;
    manager.InitDialogs(ctx.run.SupportFolder);
    // Each form is loaded under its command's index as text, so a Display Dialog at index 2 is
    // loaded under "2", from the support folder plus parameter 1 plus .dfm.
    for (int i = 0; i < ctx.lists.commandCount(); ++i)
        if (ctx.lists.ScriptCommands.at(i) == u"Display Dialog")
            manager.LoadDialog(QString::number(i), ctx.run.SupportFolder + ctx.lists.parameter(i, 1) + QStringLiteral(".dfm"));
}

ScriptOutcome WizardRun::run()
{
    m_driver.start();
    const ScriptOutcome outcome = RunScript(ctx, QStringLiteral("C:\\setup\\support\\setup.msi"));
    m_driver.stop();
    return outcome;
}

ScriptOutcome WizardRun::run(const QString& description, bool silent)
{
    load(description, silent);
    return run();
}

void WizardRun::drive()
{
    PoolTemplate* form = session().current();
    // Only once the dialog manager has put it in place of the previous one.
    if (!form || !form->isVisible() || form->result != -1 || session().shown != form)
        return;
    // With no step left, the dialog is closed with result 2, which is not -1, so the run can end
    // while the failure is recorded.
    if (m_steps.empty()) {
        ADD_FAILURE() << "a dialog waits and no step is left: " << form->self().hint.toStdString();
        form->result = 2;
        return;
    }
    // Steps are used once each, in order; a step that leaves result at -1 leaves the dialog open
    // and is reported.
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    step(*form);
    if (form->result == -1)
        ADD_FAILURE() << "a step did not end the dialog " << form->self().hint.toStdString();
}

DialogControl& Control(PoolTemplate& form, const QString& name)
{
    DialogControl* c = form.findControl(name);
    if (!c)
        throw std::runtime_error(("no control " + name).toStdString());
    return *c;
}

void Click(PoolTemplate& form, const QString& name)
{
    DialogControl& c = Control(form, name);
    // A real button is clicked so that its own signal path runs; other controls get the kOnClick
    // event fired by the form.
    if (auto* button = qobject_cast<QAbstractButton*>(c.widget()))
        button->click();
    else
        form.fire(c, dialogs::kOnClick);
}

QString Prop(PoolTemplate& form, const QString& control, const QString& property)
{
    return dialogs::GetControlProperty(Control(form, control), property).value_or(QStringLiteral("<none>"));
}

} // namespace tarn::setup::testing
