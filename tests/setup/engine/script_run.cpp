/*
 * Gives each test an isolated run. The constructor points TARN_ROOT at a temporary directory,
 * creates the setup folders and an empty package there, and fills the run folders with C:\setup
 * paths. load packs a description into ctx.lists; run sets silent mode and calls RunScript on
 * kPackage. The free helpers return script snippets.
 */
#include "tests/setup/engine/script_run.h"

#include "tests/setup/engine/script_fixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace tarn::setup::testing {

ScriptRun::ScriptRun()
{
    qputenv("TARN_ROOT", m_root.path().toLocal8Bit());
    QDir(m_root.path()).mkpath(QStringLiteral("drive_c/setup/support"));
    QDir(m_root.path()).mkpath(QStringLiteral("drive_c/setup/temp"));
    QDir(m_root.path()).mkpath(QStringLiteral("drive_c/setup/data"));
    // The package only needs to exist; it is left empty.
    QFile package(m_root.path() + QStringLiteral("/drive_c/setup/support/product.msi"));
    if (!package.open(QIODevice::WriteOnly))
        ADD_FAILURE() << "cannot create the package file";
    ctx.run.SetupFolder = QStringLiteral("C:\\setup\\");
    ctx.run.ExeFile = QStringLiteral("C:\\setup\\setup.exe");
    ctx.run.SetupBaseName = QStringLiteral("setup");
    ctx.run.SupportFolder = QStringLiteral("C:\\setup\\support\\");
    ctx.run.TempFolder = QStringLiteral("C:\\setup\\temp\\");
    // As the setup program sets it: an empty data folder would resolve against the
    // current folder, and the offline media would land wherever the test was started.
    ctx.run.DataFolder = QStringLiteral("C:\\setup\\data\\");
}

ScriptRun& ScriptRun::load(const QString& description)
{
    ctx.lists = PackAndRead(description);
    return *this;
}

ScriptOutcome ScriptRun::run(bool silent)
{
    // Set on every run; the default is true.
    ctx.run.SilentMode = silent;
    return RunScript(ctx, kPackage);
}

ScriptOutcome ScriptRun::run(const QString& description, bool silent)
{
    load(description);
    return run(silent);
}

QString Mark(const QString& text)
{
    // TRACE is set to its own reference followed by text, so each executed Mark appends, and TRACE
    // records the order in which marks ran.
    return SetVar(QStringLiteral("TRACE"), QStringLiteral("$TRACE$") + text);
}

QString IfCmd(const QString& variable, const QString& code, const QString& value, bool negate)
{
    // The fourth parameter carries the negation as the script booleans TRUE or FALSE.
    return Cmd(QStringLiteral("If"), {variable, code, value, negate ? QStringLiteral("TRUE") : QStringLiteral("FALSE")});
}

QString ElseIfCmd(const QString& variable, const QString& code, const QString& value)
{
    // Else If is never negated.
    return Cmd(QStringLiteral("Else If"), {variable, code, value, QStringLiteral("FALSE")});
}

} // namespace tarn::setup::testing
