#include "setup/dotnet/framework_tools.h"

#include "setup/engine/worker.h"
#include "setup/fileutil/file_system.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <vector>

extern char** environ;

namespace tarn::setup {

namespace {

// Starts the program and waits for its end on the worker thread.
class HiddenToolRun : public Worker {
public:
    HiddenToolRun(QByteArray program, QList<QByteArray> arguments)
        : m_program(std::move(program)), m_arguments(std::move(arguments))
    {
    }

    bool started() const { return m_started; }

protected:
    void Execute() override
    {
        std::vector<char*> argv;
        argv.push_back(m_program.data());
        for (QByteArray& a : m_arguments)
            argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        const int rc = ::posix_spawn(&pid, m_program.constData(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            return;
        m_started = true;
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }

private:
    QByteArray m_program;
    QList<QByteArray> m_arguments;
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
    if (native.isEmpty())
        return false;
    QList<QByteArray> encoded;
    for (const QString& a : arguments)
        encoded.append(a.toUtf8());
    HiddenToolRun run(QFile::encodeName(native), encoded);
    RunWorker(ctx, run, false);
    return run.started();
}

} // namespace tarn::setup
