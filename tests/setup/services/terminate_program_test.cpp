// "Terminate Program" against real X windows: a peer program opens windows with chosen
// classes and titles on the test's X server (Xvfb with a window manager), and the
// command must ask exactly the matching ones to close.
#include "setup/services/service_commands.h"
#include "setup/system/process_helpers.h"
#include "platform/ui/time_scale.h"
#include "platform/ui/wait.h"
#include "tests/setup/files/files_run.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

namespace {

// The peer with its windows, each given as (class, title).
class WindowOpener {
public:
    explicit WindowOpener(const QList<std::pair<QString, QString>>& windows)
    {
        QStringList arguments;
        for (const auto& [windowClass, title] : windows)
            arguments << windowClass << title;
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
            while (m_process.canReadLine())
                m_lines << QString::fromUtf8(m_process.readLine()).trimmed();
        });
        m_process.start(QStringLiteral(X_WINDOW_OPENER_FILE), arguments);
    }
    ~WindowOpener()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // True once every window is up and known to the window manager.
    bool waitUntilOpen()
    {
        tarn::ui::WaitUntil([this] { return m_lines.contains("open") || m_process.state() == QProcess::NotRunning; }, 20000);
        return m_lines.contains("open");
    }
    // The titles of the windows asked to close, once `count` were or the wait ended.
    QStringList closedTitles(int count, int waitMs)
    {
        tarn::ui::WaitUntil([&] { return closed().size() >= count; }, waitMs);
        return closed();
    }

private:
    QStringList closed() const
    {
        QStringList titles;
        for (const QString& line : m_lines)
            if (line.startsWith(QLatin1String("closed ")))
                titles << line.mid(7);
        return titles;
    }

    QProcess m_process;
    QStringList m_lines;
};

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

} // namespace

TEST(TerminateProgram, ClosesExactlyTheWindowsWhoseClassAndTitleMatch)
{
    if (!HasDisplay())
        GTEST_SKIP() << "needs an X display: runs as tarn_setup_terminate_program_tests_xvfb";
    struct Case {
        const char* title;
        const char* windowClass;
        QList<std::pair<QString, QString>> windows;
        QStringList closed;
    };
    const QList<std::pair<QString, QString>> four{{"TarnQ750", "TarnQ750 - Unit 1"},
                                                  {"TarnQ750", "Metering - TarnQ750"},
                                                  {"Quillon", "TarnQ750 firmware"},
                                                  {"TarnQ750Main", "Alarms TarnQ750"}};
    QList<std::pair<QString, QString>> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append({"TarnQ750", "Unit " + QString::number(i)});
    const Case cases[] = {
        {"TarnQ750", "TarnQ750", four, {"TarnQ750 - Unit 1", "Metering - TarnQ750", "Alarms TarnQ750"}},
        {"", "Quillon", four, {"TarnQ750 firmware"}},
        {"Unit 1", "", four, {"TarnQ750 - Unit 1"}},
        {"tarnq750", "", four, {}}, // case counts
        {"", "", four, {}},         // both parts empty match nothing
        {"Unit", "TarnQ750", twelve, {}},
    };
    for (const Case& c : cases) {
        WindowOpener opener(c.windows);
        ASSERT_TRUE(opener.waitUntilOpen()) << "the window peer did not come up";
        CommandRun r;
        AddServiceCommands(r.ctx.commands);
        ASSERT_EQ(r.run(Cmd("Terminate Program", {c.title, c.windowClass})), ScriptOutcome::Finished)
            << r.ctx.lastScriptError.toStdString();
        const bool manyWindows = c.windows.size() > 10;
        const int expected = manyWindows ? 10 : static_cast<int>(c.closed.size());
        // Past the expected closes, a further short wait shows no window beyond them was asked.
        QStringList closed = opener.closedTitles(expected + 1, expected == 0 ? 1500 : 3000);
        if (manyWindows) {
            EXPECT_EQ(closed.size(), 10) << "at most ten windows are asked to close: " << closed.join(", ").toStdString();
            continue;
        }
        closed.sort();
        QStringList want = c.closed;
        want.sort();
        EXPECT_EQ(closed, want) << "title \"" << c.title << "\" class \"" << c.windowClass << "\"";
    }
}

TEST(TerminateProgram, WithoutAnXDisplayNothingMatches)
{
    const QByteArray display = qgetenv("DISPLAY");
    qputenv("DISPLAY", "");
    EXPECT_EQ(CloseTopLevelWindows("TarnQ750", "", 10), 0);
    qputenv("DISPLAY", display);
}
