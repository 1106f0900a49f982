// Registry commands and the registration of the hyperlink control library in packed
// scripts run by the setup program.
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "tests/setup/files/packed_run.h"
#include "tests/support/local_user.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using namespace tarn::setup::testing;
using tarn::registry::Registry;
using tarn::registry::Root;

namespace {

// The three class keys that registering the control library creates under ClassesRoot. The tests
// expect all three to appear and disappear together.
const QStringList kControlClasses{"CLSID\\{253BA974-9CFC-4B9F-8399-6B74111850F5}",
                                  "CLSID\\{E976E482-16C2-421C-AD00-3D7144FEF42A}",
                                  "CLSID\\{0610F406-654B-4C7C-97EF-E5D25647F10B}"};

} // namespace

// Copies the library into the folder that C:\Program Files\Tarn maps to, registers it, and reads
// back its InprocServer32 default value. It then unregisters the library and checks the keys are
// gone.
TEST(PackedRegisterLibrary, TheControlLibrarysClassesComeAndGo)
{
    SetupFolder f;
    // The script still passes the drive form of the path, so the setup program has to map it to
    // this same native path to find the file.
    const QString installed = tarn::paths::toNative("C:\\Program Files\\Tarn\\CELTA10.ocx");
    // QFile::copy does not create folders, so the folder is made first.
    QDir().mkpath(QFileInfo(installed).path());
    ASSERT_TRUE(QFile::copy(QStringLiteral(CELTA10_FILE), installed));

    // Register Library takes the file, TRUE to register or FALSE to unregister, and the variable
    // for its answer. Check Registry with root 0 and an empty name reads the key's default value
    // under ClassesRoot.
    const PackedOutcome registered = RunPacked(
        f, Command("Register Library", {"C:\\Program Files\\Tarn\\CELTA10.ocx", "TRUE", "DONE"}) + Keep("DONE")
               + Command("Check Registry", {"SERVER", "0", kControlClasses.first() + "\\InprocServer32", ""}) + Keep("SERVER"));
    EXPECT_EQ(registered.exitCode, 0) << registered.output.toStdString();
    EXPECT_EQ(registered.kept.value("K_DONE"), "TRUE") << registered.output.toStdString();
    // The stored server path is the drive form, not the native one.
    EXPECT_EQ(registered.kept.value("K_SERVER"), "C:\\Program Files\\Tarn\\CELTA10.ocx");
    {
        Registry registry;
        for (const QString& key : kControlClasses)
            EXPECT_TRUE(registry.keyExists(Root::ClassesRoot, key)) << key.toStdString();
    }

    // Unregistering also answers TRUE, and afterwards none of the three keys remains.
    const PackedOutcome unregistered =
        RunPacked(f, Command("Register Library", {"C:\\Program Files\\Tarn\\CELTA10.ocx", "FALSE", "DONE"}) + Keep("DONE"));
    EXPECT_EQ(unregistered.kept.value("K_DONE"), "TRUE") << unregistered.output.toStdString();
    Registry registry;
    for (const QString& key : kControlClasses)
        EXPECT_FALSE(registry.keyExists(Root::ClassesRoot, key)) << key.toStdString();
}

// A registration that fails answers "FALSE", as before, and now also leaves its reason
// in the trace log: the file and what went wrong, the library's own words included. A
// run as root loads no library in a folder opened to another account: its classes are
// never registered.
TEST(PackedRegisterLibrary, AFailedRegistrationIsNamedInTheTraceLogWithItsReason)
{
    // The FOREIGN row needs a second account to own a folder. It runs only under effective uid 0
    // and when that account exists, since handing a folder to another account takes root.
    tarn::testing::LocalUser account(QStringLiteral("r"));
    const bool asRoot = ::geteuid() == 0 && account.exists();
    // place builds what the file's location should hold before the run. named is the part after
    // Program Files that the trace line names, and because must appear somewhere in the log.
    struct Row {
        const char* variable;
        const char* file; // in C:\Program Files
        std::function<void(const QString& native)> place;
        QString named;   // below "Program Files", what the line names
        QString because;
        bool rootOnly = false;
    };
    // Turns a source file into a place function that copies it to the native path, creating the
    // folder first.
    const auto copyOf = [](const QString& from) {
        return [from](const QString& native) {
            QDir().mkpath(QFileInfo(native).path());
            // ASSERT_TRUE returns from this lambda only, so a failed copy is recorded but the
            // row's command is still added.
            ASSERT_TRUE(QFile::copy(from, native));
        };
    };
    const Row rows[] = {
        {"MISSING", "Tarn\\none.so", [](const QString&) {}, "Tarn/none.so", "No such file or directory"},
        {"REFUSED", "Tarn\\failing.so", copyOf(QStringLiteral(FAILING_SERVER_FILE)), "Tarn/failing.so",
         "DllRegisterServer returned 0x80004005 (DllRegisterServer: the registry is locked)"},
        {"FOREIGN", "Shared\\CELTA10.ocx",
         [&](const QString& native) {
             copyOf(QStringLiteral(CELTA10_FILE))(native);
             // The folder is given to the other account, not the file, so the trace line names the
             // folder, "Shared".
             ASSERT_EQ(::chown(QFile::encodeName(QFileInfo(native).path()).constData(), account.uid(), account.gid()), 0);
         },
         "Shared", QStringLiteral("it belongs to ") + account.name(), true},
    };
    SetupFolder f;
    const QString programFiles = tarn::paths::toNative("C:\\Program Files");
    QString body;
    // Every row's command goes into one script, so a single run answers for all rows. Rows skipped
    // here are skipped again in the checks.
    for (const Row& row : rows) {
        if (row.rootOnly && !asRoot)
            continue;
        // E.g. "Tarn\\none.so" becomes <native Program Files>/Tarn/none.so.
        row.place(programFiles + u'/' + QString(QLatin1String(row.file)).replace(u'\\', u'/'));
        body += Command("Register Library", {QStringLiteral("C:\\Program Files\\") + row.file, "TRUE", row.variable})
            + Keep(row.variable);
    }
    const QString log = f.path("trace.log");
    const PackedOutcome outcome = RunPackedWith(f, body, {"/s", "/l=" + log});
    // Failed registrations do not fail the run: it still exits with 0, and only the kept variables
    // read "FALSE".
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    const QString traced = QString::fromUtf8(ReadAll(log));
    for (const Row& row : rows) {
        if (row.rootOnly && !asRoot)
            continue;
        EXPECT_EQ(outcome.kept.value(QStringLiteral("K_") + row.variable), "FALSE") << row.variable;
        // For MISSING the line is "Register Library: <native Program Files>/Tarn/none.so: ", and
        // its reason is searched for separately in the whole log.
        const QString line = "Register Library: " + programFiles + u'/' + row.named + ": ";
        EXPECT_TRUE(traced.contains(line)) << row.variable << "\n" << traced.toStdString();
        EXPECT_TRUE(traced.contains(row.because)) << row.variable << "\n" << traced.toStdString();
    }
    // The control library copied for FOREIGN was never registered, and none of its classes exist
    // when that row is skipped either.
    Registry registry;
    for (const QString& key : kControlClasses)
        EXPECT_FALSE(registry.keyExists(Root::ClassesRoot, key)) << key.toStdString();
}

// Each registration loads its own file and answers for itself: after the control
// library registered (and stays loaded), a failing library is loaded in its turn and
// answers "FALSE" with its reason; the same when both unregister.
TEST(PackedRegisterLibrary, EachRegistrationAnswersForItsOwnLibrary)
{
    SetupFolder f;
    const QString programFiles = tarn::paths::toNative("C:\\Program Files");
    QDir().mkpath(programFiles + QStringLiteral("/Tarn"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(CELTA10_FILE), programFiles + QStringLiteral("/Tarn/CELTA10.ocx")));
    ASSERT_TRUE(QFile::copy(QStringLiteral(FAILING_SERVER_FILE), programFiles + QStringLiteral("/Tarn/failing.so")));
    // The calls run in order: register good, register failing, unregister good, unregister
    // failing. Each answer goes to its own variable, so one call's TRUE cannot hide another's
    // FALSE.
    const struct {
        const char* variable;
        const char* file; // in C:\Program Files\Tarn
        const char* doRegister;
        const char* answer;
    } calls[] = {
        {"GOOD", "CELTA10.ocx", "TRUE", "TRUE"},
        {"FAILING", "failing.so", "TRUE", "FALSE"},
        {"GOOD_OFF", "CELTA10.ocx", "FALSE", "TRUE"},
        {"FAILING_OFF", "failing.so", "FALSE", "FALSE"},
    };
    QString body;
    for (const auto& call : calls)
        body += Command("Register Library",
                        {QStringLiteral("C:\\Program Files\\Tarn\\") + call.file, call.doRegister, call.variable})
                + Keep(call.variable);
    const QString log = f.path("trace.log");
    const PackedOutcome outcome = RunPackedWith(f, body, {"/s", "/l=" + log});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    for (const auto& call : calls)
        EXPECT_EQ(outcome.kept.value(QStringLiteral("K_") + call.variable), call.answer) << call.variable;
    const QString traced = QString::fromUtf8(ReadAll(log));
    // One reason for each direction, each on the trace line that names failing.so.
    for (const char* reason : {"DllRegisterServer returned 0x80004005 (DllRegisterServer: the registry is locked)",
                               "DllUnregisterServer returned 0x80004005 (DllUnregisterServer: the registry is locked)"})
        EXPECT_TRUE(traced.contains("Register Library: " + programFiles + "/Tarn/failing.so: " + reason))
            << reason << "\n" << traced.toStdString();
    // Unregistering the control library removed the classes it had registered.
    Registry registry;
    for (const QString& key : kControlClasses)
        EXPECT_FALSE(registry.keyExists(Root::ClassesRoot, key)) << key.toStdString();
}

// Seeds LocalMachine and runs every command with root 2, which reaches LocalMachine, as the
// in-process cases show.
TEST(PackedRegistryCommands, RunByTheSetupProgram)
{
    SetupFolder f;
    {
        Registry registry;
        registry.setValue(Root::LocalMachine, "SOFTWARE\\Tarn", "Port", tarn::registry::Value::fromString("COM4"));
        registry.setValue(Root::LocalMachine, "SOFTWARE\\Tarn\\Old", "x", tarn::registry::Value::fromDWord(1));
        // A DWORD with all bits set is read back as signed text, "-1".
        registry.setValue(Root::LocalMachine, "SOFTWARE\\Tarn", "Mask", tarn::registry::Value::fromDWord(0xFFFFFFFFu));
        // CurrentVersion "5.1" yields the name "XP", and CSDVersion "Service Pack 3" yields the
        // level "3".
        registry.setValue(Root::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CurrentVersion",
                          tarn::registry::Value::fromString("5.1"));
        registry.setValue(Root::LocalMachine, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "CSDVersion",
                          tarn::registry::Value::fromString("Service Pack 3"));
        registry.setValue(Root::LocalMachine, "SOFTWARE\\Microsoft\\Internet Explorer", "Version",
                          tarn::registry::Value::fromString("6.0.2600.0"));
    }
    const PackedOutcome out = RunPacked(
        f, Command("Read Registry", {"PORT", "2", "SOFTWARE\\Tarn", "Port"}) + Keep("PORT")
               + Command("Check Registry", {"NOVALUE", "2", "SOFTWARE\\Tarn", "Speed"}) + Keep("NOVALUE")
               + Command("Delete Registry", {"2", "SOFTWARE\\Tarn\\Old", "", "TRUE"})
               + Command("Check Registry", {"GONE", "2", "SOFTWARE\\Tarn\\Old", "x"}) + Keep("GONE")
               + Command("Read Registry", {"MASK", "2", "SOFTWARE\\Tarn", "Mask"}) + Keep("MASK")
               + Command("Get System Settings", {"NT", "18"}) + Keep("NT")
               + Command("Get OS or SP Level", {"OS", "TRUE"}) + Keep("OS") + Command("Get OS or SP Level", {"SP", "FALSE"})
               + Keep("SP") + Command("Get System Settings", {"XP", "25"}) + Keep("XP")
               + Command("Get System Settings", {"IE6", "38"}) + Keep("IE6")
               + Command("Get System Settings", {"IIS", "53"}) + Keep("IIS"));
    EXPECT_EQ(out.exitCode, 0) << out.output.toStdString();
    EXPECT_EQ(out.kept.value("K_PORT"), "COM4");
    EXPECT_EQ(out.kept.value("K_NOVALUE"), "NO$VALUE");
    EXPECT_EQ(out.kept.value("K_GONE"), "NO$KEY");
    EXPECT_EQ(out.kept.value("K_NT"), "TRUE");
    EXPECT_EQ(out.kept.value("K_MASK"), "-1");
    EXPECT_EQ(out.kept.value("K_OS"), "XP");
    EXPECT_EQ(out.kept.value("K_SP"), "3");
    EXPECT_EQ(out.kept.value("K_XP"), "TRUE");
    EXPECT_EQ(out.kept.value("K_IE6"), "TRUE") << "a version equal to the threshold reaches it";
    EXPECT_EQ(out.kept.value("K_IIS"), "FALSE") << "no web server named in the registry";
}
