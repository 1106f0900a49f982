/*
 * Tests that setup command-line arguments parse into StartupOptions, that an argument tail is
 * rebuilt with quoting, that engine exit codes map to process exit statuses, and that raw argument
 * bytes decode to text. Each test walks a table of inputs and expected results. It passes the case
 * name, or the bytes in hex, to the failure message so a failing row can be identified.
 */
#include "setup/shell/command_line.h"
#include "setup/shell/exit_codes.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::setup;

namespace {

// One row of the switch table: the arguments given to ParseCommandLine and whether silent and
// noStartupForms must come out set.
struct SwitchCase {
    const char* name;
    QStringList arguments;
    bool silent;
    bool noForms;
};

} // namespace

TEST(CommandLine, SilentAndUpdateSwitchesCountOnlyAsWholeArguments)
{
    // Matching ignores case and takes a / or - prefix, but the switch must be the whole argument.
    // So /silent, a bare s, a preset value holding /s and /updates all leave both flags clear,
    // while /update and /updatesetup set only noStartupForms.
    const SwitchCase cases[] = {
        {"slash s", {"/s"}, true, false},
        {"dash upper S", {"-S"}, true, false},
        {"qn", {"/QN"}, true, false},
        {"longer word", {"/silent"}, false, false},
        {"bare s", {"s"}, false, false},
        {"inside a preset", {"MODE=/s"}, false, false},
        {"update", {"-Update"}, false, true},
        {"updatesetup", {"/updatesetup"}, false, true},
        {"update prefix only", {"/updates"}, false, false},
        {"both", {"/update", "/s"}, true, true},
    };
    for (const SwitchCase& c : cases) {
        const StartupOptions o = ParseCommandLine(c.arguments);
        EXPECT_EQ(o.silent, c.silent) << c.name;
        EXPECT_EQ(o.noStartupForms, c.noForms) << c.name;
    }
}

TEST(CommandLine, ValueSwitchesKeepTheirCaseAndTheFirstWins)
{
    // TARN_ROOT points at an empty temporary folder for the parses below and is unset again at the
    // end of the test.
    QTemporaryDir root;
    qputenv("TARN_ROOT", QFile::encodeName(root.path()));
    // Rows: the value after /l= keeps its case, the dash form works, the first /l= wins, a native
    // path starting with / comes back on Z: with backslashes, and the switch must start the
    // argument.
    struct Case {
        const char* name;
        QStringList arguments;
        QString log;
    } cases[] = {
        {"windows path keeps case", {"/L=C:\\Logs\\Setup.LOG"}, "C:\\Logs\\Setup.LOG"},
        {"dash form", {"-l=C:\\A\\b.txt"}, "C:\\A\\b.txt"},
        {"first wins", {"/l=C:\\first.txt", "/l=C:\\second.txt"}, "C:\\first.txt"},
        {"native path becomes Z:", {"/l=/tmp/Trace/Log.txt"}, "Z:\\tmp\\Trace\\Log.txt"},
        {"inside a preset is no switch", {"NOTE=/l=C:\\x.txt"}, ""},
        {"not at the start is no switch", {"x/l=C:\\x.txt"}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCommandLine(c.arguments).traceLogFile, c.log) << c.name;

    // The values of /g=, /m= and /p= keep their case; -p= is accepted with a dash, while the dash
    // form of g is rejected just below.
    const StartupOptions o = ParseCommandLine({"/g=C:\\Policies\\Setup.MSI", "/m=C:\\Media\\Pack.EXE", "-p=D:\\Sources"});
    EXPECT_EQ(o.gpoPath, "C:\\Policies\\Setup.MSI");
    EXPECT_EQ(o.sfxPath, "C:\\Media\\Pack.EXE");
    EXPECT_EQ(o.sourcesFolder, "D:\\Sources");
    EXPECT_EQ(ParseCommandLine({"-g=C:\\x"}).gpoPath, "") << "/g= has no dash form";
    qunsetenv("TARN_ROOT");
}

TEST(CommandLine, PresetsTakeUpperCaseNamesAndWholeValues)
{
    // Only NAME=value arguments without a switch prefix become presets. The name is upper-cased
    // and the value is everything after the first =, so Key=a=b gives KEY and a=b. variables holds
    // names and values alternately.
    const StartupOptions o = ParseCommandLine({"installdir=C:\\Program Files\\Tarn", "/s", "-X=1", "/Y=2", "Key=a=b", "plain"});
    EXPECT_EQ(o.variables, (QStringList{"INSTALLDIR", "C:\\Program Files\\Tarn", "KEY", "a=b"}));
}

TEST(CommandLine, TailQuotesArgumentsWithBlanks)
{
    // Arguments are joined by single spaces. One containing a blank is wrapped in double quotes,
    // and an embedded quote is escaped with a backslash, which also makes the whole argument
    // quoted.
    EXPECT_EQ(CommandLineTail({}), "");
    EXPECT_EQ(CommandLineTail({"/s", "NAME=a b", "/l=x"}), "/s \"NAME=a b\" /l=x");
    EXPECT_EQ(CommandLineTail({"say\"hi\""}), "\"say\\\"hi\\\"\"");
}

TEST(ExitCodes, NoFailureEverReadsAsSuccess)
{
    // Codes 0 to 255 pass through unchanged, and anything outside that range becomes 255. So 256
    // and 512, whose low byte is 0, can never come out as success, and 1603 also becomes 255.
    const std::pair<int, int> cases[] = {{0, 0}, {7, 7}, {13, 13}, {255, 255}, {256, 255}, {314, 255}, {512, 255}, {-1, 255}, {1603, 255}};
    for (const auto& [code, status] : cases)
        EXPECT_EQ(ProcessExitStatus(code), status) << code;
}

TEST(CommandLine, BytesThatAreNoUtf8ReadAsTheScriptsCodePage)
{
    // A run of bytes that forms valid UTF-8 decodes as UTF-8, and any other byte decodes alone
    // through Windows-1252, so one argument can mix both. Overlong forms, encoded surrogates and a
    // cut-short four-byte sequence fall back byte by byte.
    const struct {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"NAME=plain", "NAME=plain"},
        {"NAME=caf\xc3\xa9", "NAME=caf\u00e9"},                // UTF-8 stays UTF-8
        {"NAME=caf\xe9", "NAME=caf\u00e9"},                    // a Windows-1252 byte
        {"NAME=\x80 \x9f \x81", "NAME=\u20ac \u0178 \u0081"},   // the code page's own characters
        {"NAME=\xc3\xa9\xe9", "NAME=\u00e9\u00e9"},            // both in one argument
        {"\xc0\xaf", "\u00c0\u00af"},                          // an overlong form is two bytes
        {"\xed\xa0\x80", "\u00ed\u00a0\u20ac"},                // an encoded surrogate too
        {"\xf0\x9f\x98\x80!", "\U0001F600!"},                  // four bytes
        {"\xf0\x9f\x98", "\u00f0\u0178\u02dc"},                // cut short
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeArgument(c.bytes), c.text) << c.bytes.toHex().toStdString();
}
