// The .NET commands in-process: the queued assembly rows, the tools' arguments, and
// the removal of the assemblies an installer package lists.
#include "setup/dotnet/dotnet_commands.h"
#include "tests/setup/dotnet/stand_in_tool.h"
#include "tests/setup/engine/script_run.h"

#include "platform/paths/paths.h"

#include <QFile>

// Qt's "signals" keyword would clash with a member of that name in the GLib headers.
#pragma push_macro("signals")
#undef signals
#include <libmsi.h>
#pragma pop_macro("signals")

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

namespace {

class DotNetRun : public ScriptRun {
public:
    // Adds the .NET commands to the command table of the ScriptRun base.
    DotNetRun() { AddDotNetCommands(ctx.commands); }
    QString record() const { return nativeRoot() + "/record.txt"; }
};

struct Statement {
    QString sql;
    QStringList values; // bound to its "?" markers in order
};

// Runs each statement on a new package at the path; fails the test on any error.
void writePackage(const QString& nativePath, const QList<Statement>& statements)
{
    // Any old file is removed first, so the package holds only the tables and rows given here.
    QFile::remove(nativePath);
    const QByteArray path = QFile::encodeName(nativePath);
    GError* error = nullptr;
    // The same path is given as the output, so the commit writes the package back to that file.
    LibmsiDatabase* db = libmsi_database_new(path.constData(), LIBMSI_DB_FLAGS_CREATE, path.constData(), &error);
    // In a void function, ASSERT_NE returns at once, so a failed create stops here before anything
    // else uses db.
    ASSERT_NE(db, nullptr) << (error ? error->message : "");
    for (const Statement& s : statements) {
        LibmsiQuery* query = libmsi_query_new(db, s.sql.toUtf8().constData(), &error);
        ASSERT_NE(query, nullptr) << s.sql.toStdString() << (error ? error->message : "");
        // A statement with no values runs with a null record. Record fields count from 1, so value
        // i is bound to field i + 1.
        LibmsiRecord* values = s.values.isEmpty() ? nullptr : libmsi_record_new(guint(s.values.size()));
        for (qsizetype i = 0; i < s.values.size(); ++i)
            libmsi_record_set_string(values, guint(i + 1), s.values.at(i).toUtf8().constData());
        EXPECT_TRUE(libmsi_query_execute(query, values, &error)) << s.sql.toStdString();
        if (values)
            g_object_unref(values);
        libmsi_query_close(query, nullptr);
        g_object_unref(query);
        // GLib calls expect a null GError on entry, so the error is cleared after each statement,
        // whether it worked or failed.
        g_clear_error(&error);
    }
    // Nothing reaches the file until the commit.
    EXPECT_TRUE(libmsi_database_commit(db, &error));
    g_clear_error(&error);
    g_object_unref(db);
}

// These are the two tables that Remove Assemblies reads. MsiAssembly has one row per component,
// and MsiAssemblyName has one row per component and name.
const QList<Statement> kTables{
    {"CREATE TABLE `MsiAssembly` (`Component_` CHAR(72) NOT NULL, `Feature_` CHAR(38) NOT NULL "
    "PRIMARY KEY `Component_`)", {}},
    {"CREATE TABLE `MsiAssemblyName` (`Component_` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL, "
     "`Value` CHAR(255) NOT NULL PRIMARY KEY `Component_`, `Name`)", {}},
};

// Values are bound to "?" markers instead of being written into the SQL, so a component name that
// contains quotes is stored exactly as given.
Statement row(const QString& table, const QStringList& values)
{
    const QString columns =
        table == "MsiAssembly" ? "(`Component_`, `Feature_`) VALUES (?, ?)" : "(`Component_`, `Name`, `Value`) VALUES (?, ?, ?)";
    return {"INSERT INTO `" + table + "` " + columns, values};
}

} // namespace

TEST(InstallAssembly, QueuesItsRowsWithTheExpandedPath)
{
    DotNetRun r;
    // T ends in two backslashes, yet the queued path has only one between Target and Tarn.dll.
    ASSERT_EQ(r.run(SetVar("T", "C:\\Target\\\\") + "> Install Assembly\n@media-id 5E\n| a\n| b\n| $T$Tarn.dll\n"),
              ScriptOutcome::Finished);
    // The queue reads as name and value pairs: media id 5E queues A5E as FALSE and then TRUE, then
    // P5E_1 with the expanded path.
    EXPECT_EQ(r.ctx.installerPropertyQueue, (QStringList{"A5E", "FALSE", "A5E", "TRUE", "P5E_1", "C:\\Target\\Tarn.dll"}));
}

TEST(InstallAssembly, AWebMediaBlockItCannotFetchEndsTheScriptAfterActivatingTheRows)
{
    DotNetRun r;
    // Interactive: the error report shows in a box (a silent run writes it to its trace
    // log and standard error), and the run fails.
    ASSERT_EQ(r.run("cache-mode: 2\n> Install Assembly\n@media Block\\\n@media-id 5E\n|\n|\n| C:\\x.dll\n"
                        + SetVar("AFTER", "ran"),
                    false),
              ScriptOutcome::ScriptError);
    EXPECT_EQ(r.ctx.exitCode, 1603);
    // The A5E rows are queued before the fetch fails, but no P row follows, and the later SetVar
    // never runs.
    EXPECT_EQ(r.ctx.installerPropertyQueue, (QStringList{"A5E", "FALSE", "A5E", "TRUE"}));
    ASSERT_EQ(r.services.errorMessages.size(), 1);
    EXPECT_EQ(r.services.errorMessages.first(),
              "Runtime error in setup script:\n\nLine 1: Unable to download installation data from the web");
    EXPECT_FALSE(r.ctx.ScriptVariables.VariableExists("AFTER"));
}

TEST(DotNetTools, BothVersionsRunInOrderWithTheirArguments)
{
    const QString a = "C:\\Tarn\\a b.dll";
    DotNetRun ok;
    for (const QString version : {"v2.0.50727", "v1.1.4322"})
        for (const QString tool : {"ngen.exe", "installutil.exe", "regasm.exe"})
            PutStandInTool(ok.nativeRoot(), version, tool, ok.record());
    // INSTALL = -1 runs the installer class to install, and "no" runs it with /u, as the record
    // shows.
    ASSERT_EQ(ok.run(SetVar("INSTALL", "-1") + Cmd("Generate Native Images", {a})
                     + Cmd("Run .NET Installer Class", {a, "$INSTALL$"}) + Cmd("Run .NET Installer Class", {a, "no"})
                     + Cmd("Register Assembly", {a})),
              ScriptOutcome::Finished);
    EXPECT_EQ(ReadToolRecord(ok.record()), (QStringList{
                                              HiddenRunLine("ngen.exe", {a}),
                                              HiddenRunLine("ngen.exe", {"install", a}),
                                              HiddenRunLine("installutil.exe", {a}),
                                              HiddenRunLine("installutil.exe", {a}),
                                              HiddenRunLine("installutil.exe", {"/u", a}),
                                              HiddenRunLine("installutil.exe", {"/u", a}),
                                              HiddenRunLine("regasm.exe", {a, "/silent"}),
                                              HiddenRunLine("regasm.exe", {a, "/silent"}),
                                          }));
}

TEST(RemoveAssemblies, UninstallsEachListedAssemblyWithBothToolVersions)
{
    DotNetRun r;
    for (const QString version : {"v2.0.50727", "v1.1.4322"})
        PutStandInTool(r.nativeRoot(), version, "installutil.exe", r.record());
    writePackage(tarn::paths::toNative(ScriptRun::kPackage),
                 kTables
                     + QList<Statement>{row("MsiAssembly", {"Lib", "Main"}), row("MsiAssembly", {"Odd' OR ''='", "Main"}),
                                   row("MsiAssemblyName", {"Lib", "Name", "Tarn.Lib"}),
                                   row("MsiAssemblyName", {"Lib", "Version", "1.2.0.0"}),
                                   row("MsiAssemblyName", {"Lib", "Culture", "neutral"}),
                                   row("MsiAssemblyName", {"Odd' OR ''='", "Name", "Tarn.Odd"}),
                                   row("MsiAssemblyName", {"Odd' OR ''='", "Version", "2.0.0.0"})});
    ASSERT_EQ(r.run(Cmd("Remove Assemblies")), ScriptOutcome::Finished);
    EXPECT_EQ(ReadToolRecord(r.record()), (QStringList{
                                              HiddenRunLine("installutil.exe", {"/u", "Tarn.Lib,Version=1.2.0.0"}),
                                              HiddenRunLine("installutil.exe", {"/u", "Tarn.Odd,Version=2.0.0.0"}),
                                              HiddenRunLine("installutil.exe", {"/u", "Tarn.Lib,Version=1.2.0.0"}),
                                              HiddenRunLine("installutil.exe", {"/u", "Tarn.Odd,Version=2.0.0.0"}),
                                          }))
        << "a component name with a quote is looked up as a value, not as query text";
}

TEST(RemoveAssemblies, NothingRunsWhenTheListsDoNotPairUpOrThePackageIsNoDatabase)
{
    DotNetRun r;
    PutStandInTool(r.nativeRoot(), "v2.0.50727", "installutil.exe", r.record());
    writePackage(tarn::paths::toNative(ScriptRun::kPackage),
                 kTables
                     + QList<Statement>{row("MsiAssembly", {"Lib", "Main"}), row("MsiAssembly", {"Other", "Main"}),
                                   row("MsiAssemblyName", {"Lib", "Name", "Tarn.Lib"}),
                                   row("MsiAssemblyName", {"Lib", "Version", "1.2.0.0"}),
                                   row("MsiAssemblyName", {"Other", "Name", "Tarn.Other"})});
    ASSERT_EQ(r.run(Cmd("Remove Assemblies")), ScriptOutcome::Finished);
    EXPECT_TRUE(ReadToolRecord(r.record()).isEmpty());

    // No package is written for this run, so Remove Assemblies finds a package file that is not a
    // database and still lets the script finish.
    DotNetRun broken;
    PutStandInTool(broken.nativeRoot(), "v2.0.50727", "installutil.exe", broken.record());
    ASSERT_EQ(broken.run(Cmd("Remove Assemblies")), ScriptOutcome::Finished) << "the empty package file is no database";
    EXPECT_TRUE(ReadToolRecord(broken.record()).isEmpty());
}
