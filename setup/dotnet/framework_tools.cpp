/*
 * Builds the path of a .NET framework tool under the Windows folder and runs that tool hidden. The
 * run waits on the engine's worker, and only whether the program started is reported back.
 */
#include "setup/dotnet/framework_tools.h"

#include "setup/engine/worker.h"
#include "setup/fileutil/file_system.h"
#include "setup/fileutil/program_start.h"

#include <QFile>

namespace tarn::setup {

namespace {

// Starts the tool without a shell and waits for its end on the worker thread.
class HiddenToolRun : public Worker {
public:
    explicit HiddenToolRun(ProgramStart start) : m_start(std::move(start)) {}

    bool started() const { return m_started; }

protected:
    void Execute() override
    {
        const pid_t pid = StartProgram(m_start);
        // A negative pid means the start failed: m_started stays false and nothing is waited for.
        if (pid < 0)
            return;
        m_started = true;
        WaitForProgram(pid);
    }

private:
    ProgramStart m_start;
    bool m_started = false;
};

} // namespace

QString FrameworkTool(const QString& version, const QString& tool)
{
    return GetWindowsFolder() + QStringLiteral("Microsoft.NET\\Framework\\") + version + u'\\' + tool;
}

bool RunToolHidden(EngineContext& ctx, const QString& program, const QStringList& arguments)
{
    const QString native = NativePath(program);
    // When NativePath gives an empty path, false is returned without starting anything.
    if (native.isEmpty())
        return false;
    ProgramStart start;
    start.program = native;
    start.arguments = arguments;
    start.quiet = true;
    HiddenToolRun run(start);
    RunWorker(ctx, run, false);
    // Read after RunWorker has returned; the tool's exit status is not passed back.
    return run.started();
}

} // namespace tarn::setup
