// "Run Program" and "Run Program As" in packed scripts run by the setup program: the
// child's exit code comes back and its arguments arrive exactly as Windows splits them.
#include "tests/setup/files/packed_run.h"

#include <QFile>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tarn::setup::testing;

namespace {

// A native path in the form the script uses: the Linux root is drive Z.
QString windowsForm(const QString& native)
{
    return "Z:" + QString(native).replace(u'/', u'\\');
}

QStringList linesOf(const QString& native)
{
    QString text = QString::fromUtf8(ReadAll(native));
    if (text.endsWith(u'\n'))
        text.chop(1);
    return text.split(u'\n');
}

} // namespace

TEST(PackedProgramRuns, TheChildsExitCodeAndItsArgumentsComeBackExactly)
{
    SetupFolder f;
    const QString child = windowsForm(QStringLiteral(EXIT_WITH_FILE));
    const QString out = f.path("args.txt");
    const QString parameters = "\"" + out
        + "\" 7 \"two  words\" \"say \\\"hi\\\"\" tab\\path \"\" a\"b c\"d \"x\"\"y\"";
    const QString body = Command("Run Program", {child, "TRUE", parameters, "TRUE", "CODE"}) + Keep("CODE")
        + Command("Run Program", {child, "TRUE", "\"" + f.path("later.txt") + "\" 3", "FALSE", "LATER"})
        + Keep("LATER") + Command("Run Program", {"Z:\\no\\such\\program", "TRUE", "", "TRUE", "MISSING"})
        + Keep("MISSING");
    const PackedOutcome outcome = RunPacked(f, body);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    EXPECT_EQ(outcome.kept.value("K_CODE"), "7");
    EXPECT_EQ(outcome.kept.value("K_LATER"), "259");
    EXPECT_EQ(outcome.kept.value("K_MISSING"), "-1");
    const QStringList expected{"7", "two  words", "say \"hi\"", "tab\\path", "", "ab cd", "x\"y"};
    EXPECT_EQ(linesOf(out), expected);
}

TEST(PackedProgramRuns, RunProgramAsStartsTheProgramOrGivesItsFailureCode)
{
    SetupFolder f;
    const QString child = windowsForm(QStringLiteral(EXIT_WITH_FILE));
    const QString out = f.path("as.txt");
    const QString body = Command("Run Program As", {child, "", "\"" + out + "\" 5 \"a b\"", "9", "", "",
                                                    "", "CODE", "TRUE", ""})
        + Keep("CODE")
        + Command("Run Program As",
                  {child, "", "\"" + out + "\" 6", "0", "no-such-account-x", "pw", "", "NOBODY", "TRUE", ""})
        + Keep("NOBODY");
    const PackedOutcome outcome = RunPacked(f, body);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.output.toStdString();
    EXPECT_EQ(outcome.kept.value("K_CODE"), "5");
    // Root may switch accounts but the account is unknown; anyone else may not switch.
    EXPECT_EQ(outcome.kept.value("K_NOBODY"), geteuid() == 0 ? "-3" : "-2");
    EXPECT_EQ(linesOf(out), (QStringList{"5", "a b"}));
}
