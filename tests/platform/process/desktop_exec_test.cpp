// The Exec value of a desktop entry is read back into the words it was written from,
// whatever the arguments hold; values the desktop entry rules do not allow are refused
// with the reason, never guessed at.
#include "platform/process/desktop_exec.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

using tarn::process::DesktopExecArguments;
using tarn::process::DesktopExecValue;
using tarn::process::DesktopExecValueInRoot;
using tarn::process::DesktopExecWord;

QList<DesktopExecWord> plainWords(const QStringList& texts)
{
    QList<DesktopExecWord> words;
    for (const QString& text : texts)
        words.append(DesktopExecWord{text, false});
    return words;
}

std::string shown(const std::optional<QList<DesktopExecWord>>& words)
{
    if (!words)
        return "<refused>";
    QString out;
    for (const DesktopExecWord& word : *words)
        out += QLatin1Char('[') + word.text + (word.hasFieldCode ? QStringLiteral("]* ") : QStringLiteral("] "));
    return out.toStdString();
}

// Arguments that need quoting, escaping in quotes, '%' doubling or the string escapes.
const QStringList kAwkwardArguments{
    QStringLiteral("plain"),
    QString(),
    QStringLiteral("two words"),
    QStringLiteral("say \"hi\""),
    QStringLiteral("C:\\Program Files\\Tarn"),
    QStringLiteral("back\\slash"),
    QStringLiteral("$HOME and `date`"),
    QStringLiteral("100%"),
    QStringLiteral("%f"),
    QStringLiteral("%%u"),
    QStringLiteral("line\nbreak\tand tab\r"),
    QStringLiteral("it's ~ <a> | b & c; *?#()"),
    QStringLiteral("\\\"`$%"),
    QStringLiteral("--name=value"),
    QStringLiteral("ünïcødé"),
    QStringLiteral("trailing\\"),
};

TEST(DesktopExec, ReadsBackEachArgumentItWrote)
{
    for (const QString& argument : kAwkwardArguments) {
        const QString program = QStringLiteral("/opt/my tools/") + argument;
        const QString exec = DesktopExecValue(program, {argument, QStringLiteral("after")});
        EXPECT_EQ(DesktopExecArguments(exec, nullptr), plainWords({program, argument, QStringLiteral("after")}))
            << exec.toStdString() << " read as " << shown(DesktopExecArguments(exec, nullptr));
    }
    const QString all = DesktopExecValue(QStringLiteral("/bin/tool"), kAwkwardArguments);
    const QStringList allWords = QStringList{QStringLiteral("/bin/tool")} + kAwkwardArguments;
    EXPECT_EQ(DesktopExecArguments(all, nullptr), plainWords(allWords)) << all.toStdString();
}

TEST(DesktopExec, ReadsTheFileArgumentAsAFieldCodeAndEnvsWordsInTheRoot)
{
    const QString root = QStringLiteral("/home/a b/root \"$x\"");
    const QStringList arguments{QStringLiteral("--open"), QStringLiteral("file"), QStringLiteral("%")};
    const QString exec = DesktopExecValueInRoot(root, QStringLiteral("/r/TarnQ750"), arguments, 1);
    QList<DesktopExecWord> expected = plainWords({QStringLiteral("env"), QStringLiteral("--"),
                                                  QStringLiteral("TARN_ROOT=") + root, QStringLiteral("/r/TarnQ750"),
                                                  QStringLiteral("--open"), QStringLiteral("%f"), QStringLiteral("%")});
    expected[5].hasFieldCode = true;
    EXPECT_EQ(DesktopExecArguments(exec, nullptr), expected) << exec.toStdString();
}

TEST(DesktopExec, ReadsWhatOtherWritersWriteAndRefusesWhatTheRulesForbid)
{
    struct Case {
        const char* exec;
        std::optional<QStringList> words; // nullopt: refused
    };
    const Case cases[] = {
        {"  spaced   out  ", QStringList{"spaced", "out"}},
        {"a\\sb", QStringList{"a", "b"}}, // the string escapes come first: a space between words
        {"\"a\\\\\"b\"", QStringList{"a\"b"}},
        {"", QStringList{}},
        {"tool \"open", std::nullopt}, // the quote is never closed
        {"tool \"a\"b", std::nullopt}, // a quoted argument goes on after its quote
        {"tool a\"b\"", std::nullopt}, // a quote inside a word
        {"tool it's", std::nullopt}, // a reserved character outside quotes
        {"tool \"$HOME\"", std::nullopt}, // '$' unescaped inside quotes
        {"tool \"a\\\\qb\"", std::nullopt}, // a backslash escaping nothing a quote may hold
        {"tool \\q", std::nullopt}, // no such string escape
        {"tool 50%", std::nullopt}, // a lone '%'
        {"tool %z", std::nullopt}, // no such field code
        {"tool\\", std::nullopt}, // a backslash at the end
    };
    for (const Case& c : cases) {
        QString why;
        const auto words = DesktopExecArguments(QString::fromUtf8(c.exec), &why);
        if (c.words) {
            EXPECT_EQ(words, plainWords(*c.words)) << c.exec << " read as " << shown(words) << " " << why.toStdString();
        } else {
            EXPECT_FALSE(words) << c.exec << " read as " << shown(words);
            EXPECT_FALSE(why.isEmpty()) << c.exec;
        }
    }
}

} // namespace
