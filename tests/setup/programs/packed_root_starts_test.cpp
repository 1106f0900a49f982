// A run as root starts nothing that loads another account's code, by any of the script's
// ways to start or load: a script of root's whose interpreter is the account's ("Run
// Program"), the account's library preloaded by the environment "Run Program As" gives,
// root's desktop entries that run a shell command line or preload through env, and a
// library of root's whose RUNPATH names the account's folder ("Register Library"). The
// account's code would leave a mark; none may appear, and each refusal is named in the
// trace log. Root's own program and library still run with what they load.
#include "platform/process/desktop_exec.h"
#include "tests/setup/files/packed_run.h"
#include "tests/support/c_program.h"
#include "tests/support/local_user.h"
#include "tests/support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tarn::setup::testing;
using tarn::testing::CompileC;
using tarn::testing::PlantedLibraryC;

TEST(PackedProgramRuns, RootStartsNothingThatLoadsAnotherAccountsCode)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the rule is root's; making the second account needs root too";
    tarn::testing::LocalUser account(QStringLiteral("l"));
    if (!account.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    if (!tarn::testing::HaveCCompiler())
        GTEST_SKIP() << "no C compiler to build the libraries with";
    SetupFolder f;
    const QString tools = f.machineRoot() + "/drive_c/Tools";
    const QString marks = f.path("marks");
    const QString theirs = f.path("theirs");
    for (const QString& folder : {tools + "/lib", marks, theirs})
        ASSERT_TRUE(QDir().mkpath(folder));
    const auto compile = [](const QByteArray& source, const QString& output, const QStringList& arguments) {
        const QString failed = CompileC(source, output, arguments);
        ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
    };
    const auto script = [](const QString& file, const QByteArray& text) {
        WriteAll(file, text);
        ASSERT_TRUE(QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    };

    // The account's interpreter and library, each leaving a mark when it runs.
    script(theirs + "/interp", "#!/bin/sh\n: > '" + QFile::encodeName(marks) + "/interpreter'\n");
    compile(PlantedLibraryC(marks + "/their-library"), theirs + "/libplant.so", {"-shared", "-fPIC"});
    for (const QString& name : {theirs, theirs + "/interp", theirs + "/libplant.so"})
        ASSERT_EQ(::lchown(QFile::encodeName(name).constData(), account.uid(), account.gid()), 0);

    // Root's own: a program, a library with a library of its own beside it; and root's
    // files that name the account's code.
    script(tools + "/mine", "#!/bin/sh\n: > '" + QFile::encodeName(marks) + "/mine'\nexit 7\n");
    script(tools + "/via-theirs", "#!" + QFile::encodeName(theirs) + "/interp\n");
    compile(PlantedLibraryC(marks + "/own-library"), tools + "/lib/libplant.so", {"-shared", "-fPIC"});
    const QByteArray server = "int plant(void);\nint DllRegisterServer(void) { return plant(); }\n";
    compile(server, tools + "/own.so", {"-shared", "-fPIC", "-L" + tools + "/lib", "-lplant", "-Wl,-rpath," + tools + "/lib"});
    compile(server, tools + "/theirs.so", {"-shared", "-fPIC", "-L" + theirs, "-lplant", "-Wl,-rpath," + theirs});
    const auto entry = [&](const QString& name, const QString& program, const QStringList& arguments) {
        WriteAll(tools + "/" + name, ("[Desktop Entry]\nType=Application\nName=x\nExec="
                                      + tarn::process::DesktopExecValue(program, arguments) + "\n").toUtf8());
    };
    entry("shell.desktop", "sh", {"-c", ": > '" + marks + "/shell'"});
    entry("preload.desktop", "env", {"LD_PRELOAD=" + theirs + "/libplant.so", tools + "/mine"});
    // The desktop's opener, standing in: it runs what the entry's Exec line says.
    QTemporaryDir standIns;
    script(standIns.path() + "/xdg-open", "#!/bin/sh\neval \"$(sed -n 's/^Exec=//p' \"$1\")\"\nexit 0\n");
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(standIns.path()) + ':' + path);

    const auto run = [](const char* file, const char* variable) {
        return Command("Run Program", {QStringLiteral("C:\\Tools\\") + file, "TRUE", "", "TRUE", variable});
    };
    const auto runAs = [](const char* file, const char* variable, const QString& environment) {
        return Command("Run Program As",
                       {QStringLiteral("C:\\Tools\\") + file, "", "", "0", "", "", "", variable, "TRUE", environment});
    };
    const auto registered = [](const char* file, const char* variable) {
        return Command("Register Library", {QStringLiteral("C:\\Tools\\") + file, "TRUE", variable});
    };
    const QString belongs = ": it belongs to " + account.name();
    struct Case {
        const char* variable;
        QString command;
        QString result;
        QString traced; // what the trace log says after the file the command names; empty: it ran
    };
    const Case cases[] = {
        {"MINE", runAs("mine", "MINE", "LD_BIND_NOW=1"), "7", {}},
        {"OWN", registered("own.so", "OWN"), "TRUE", {}},
        // A file in the account's folder is refused at that folder, on the walk from "/".
        {"INTERPRETER", run("via-theirs", "INTERPRETER"), "-1", "its interpreter is refused: " + theirs + belongs},
        {"PRELOAD", runAs("mine", "PRELOAD", "LD_PRELOAD=" + theirs + "/libplant.so"), "-11",
         "the loader variable LD_PRELOAD of its environment: " + theirs + belongs},
        {"SHELL", run("shell.desktop", "SHELL"), "-1", "it starts the shell"},
        {"ENVPRELOAD", run("preload.desktop", "ENVPRELOAD"), "-1",
         "the loader variable LD_PRELOAD of its environment: " + theirs + belongs},
        {"RUNPATH", registered("theirs.so", "RUNPATH"), "FALSE", "its library folder is refused: " + theirs + belongs},
    };
    QString body;
    for (const Case& c : cases)
        body += c.command + Keep(c.variable);
    const QString log = f.path("trace.log");
    const PackedOutcome outcome = RunPackedWith(f, body, {"/s", "/l=" + log});
    qputenv("PATH", path);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    const QString traced = QString::fromUtf8(ReadAll(log));
    for (const Case& c : cases) {
        EXPECT_EQ(outcome.kept.value(QStringLiteral("K_") + c.variable), c.result) << c.variable;
        if (!c.traced.isEmpty()) {
            EXPECT_TRUE(traced.contains(c.traced)) << c.variable << "\n" << traced.toStdString();
        }
    }
    EXPECT_EQ(QDir(marks).entryList(QDir::Files, QDir::Name), (QStringList{"mine", "own-library"}))
        << "only root's own code ran";
}
