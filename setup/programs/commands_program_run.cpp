// "Run Program", "Run Program As" and "Run Light Mode Setup": start a program on a
// worker thread while the wizard stays alive and shows the script's progress variables.
#include "setup/engine/command_call.h"
#include "setup/engine/integer_text.h"
#include "setup/engine/worker.h"
#include "setup/files/file_commands.h"
#include "platform/files/below_folder.h"
#include "platform/files/file_copy.h"
#include "platform/files/whole_file.h"
#include "setup/fileutil/file_utilities.h"
#include "setup/fileutil/program_start.h"
#include "platform/process/windows_command_line.h"
#include "setup/programs/light_mode_setup.h"
#include "setup/programs/program_commands.h"
#include "setup/system/wow64_mode.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <optional>
#include <variant>

#include <cerrno>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

// Result codes of "Run Program As".
constexpr qint32 kLogonPrivilegeNotHeld = -2;
constexpr qint32 kLogonFailure = -3;
constexpr qint32 kStartAsUserFileNotFound = -9;
constexpr qint32 kStartAsUserFailed = -10;
constexpr qint32 kStartFailed = -11;

class ProgramWorker : public Worker {
public:
    explicit ProgramWorker(std::function<qint32()> work) : m_work(std::move(work)) {}
    qint32 result = -1;

protected:
    void Execute() override { result = m_work(); }

private:
    std::function<qint32()> m_work;
};

// The common wait: the script's progress variables go to the progress display on
// every pass; the user's cancel does not stop a started program.
qint32 runAndWait(CommandCall& call, std::function<qint32()> work)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    ProgramWorker worker(std::move(work));
    ScriptVariables& v = call.vars();
    RunWorker(call.ctx, worker, false, [&] {
        const QString progress = v.GetExpandedVariable(QStringLiteral("PROGRESS"));
        call.ctx.services().SetProgressStatus(v.GetExpandedVariable(QStringLiteral("PROGRESSTEXT")),
                                              progress.isEmpty() ? 0 : RequireScriptInteger(progress), 100, 0);
    });
    return worker.result;
}

void runProgram(CommandCall& call)
{
    const QString program = PathParameter(call, 1);
    const bool hidden = ScriptTextToBool(call.param(2));
    const QString parameters = PathParameter(call, 3);
    const bool wait = ScriptTextToBool(call.param(4));
    // The script sees only the code; the trace log says why a program did not start.
    QString why;
    const qint32 code = runAndWait(call, [=, &why] { return ShellExecuteAndWait(program, parameters, !hidden, wait, &why); });
    if (!why.isEmpty())
        call.ctx.services().WriteTraceLog(call.name() + QStringLiteral(": ") + why);
    call.setResultPlain(5, QString::number(code));
}

// The setup program built from a script file needs the archive library beside it. A
// library that lies there already (this setup program's own, or another one) is used
// as it is: it is neither replaced nor deleted afterwards, only a copy made here goes.
// A copy that cannot be made is traced; the program runs without it.
class ArchiveLibraryCopy {
public:
    using Tell = std::function<void(const QString&)>;

    ArchiveLibraryCopy(const QString& setupFolder, const ScriptFolder& folder, Tell tell)
        : m_folder(folder), m_tell(std::move(tell))
    {
        if (const QString foreign = folder.WhyForeignLink(m_name); !foreign.isEmpty()) {
            m_tell(folder.pathOf(m_name) + QStringLiteral(": ") + foreign);
            return;
        }
        if (folder.Holds(m_name))
            return;
        QString why;
        m_copied = copyFrom(QFileInfo(setupFolder + QFile::decodeName(m_name)).absoluteFilePath(), &why);
        if (!m_copied)
            m_tell(why);
    }
    ~ArchiveLibraryCopy()
    {
        QString why;
        if (m_copied && !m_folder.Delete(m_name, &why))
            m_tell(why);
    }
    ArchiveLibraryCopy(const ArchiveLibraryCopy&) = delete;
    ArchiveLibraryCopy& operator=(const ArchiveLibraryCopy&) = delete;
    void keep() { m_copied = false; }

private:
    // A new file with the library's bytes and mode; nothing stays of a failed copy.
    bool copyFrom(const QString& source, QString* why) const
    {
        const std::optional<ScriptFolder> from = ScriptFolder::Holding(source, why);
        if (!from)
            return false;
        const tarn::files::FileHandle in = from->OpenForReading(from->fileName(), why);
        if (!in)
            return false;
        struct stat status {};
        if (::fstat(in.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
            *why = source + QStringLiteral(": ") + tarn::files::NotARegularFileText();
            return false;
        }
        const tarn::files::FileHandle out = m_folder.Create(m_name, 0600, why);
        if (!out)
            return false;
        if (tarn::files::CopyFileContents(in.get(), out.get()) && ::fchmod(out.get(), status.st_mode & 0777) == 0)
            return true;
        *why = m_folder.pathOf(m_name) + QStringLiteral(": ") + tarn::files::SystemErrorText(errno);
        m_folder.Delete(m_name, nullptr);
        return false;
    }

    const ScriptFolder& m_folder;
    const QByteArray m_name{kArchiveLibraryName};
    Tell m_tell;
    bool m_copied = false;
};

void runLightModeSetup(CommandCall& call)
{
    const QString script = PathParameter(call, 1);
    const QString scriptNative = NativePath(script);
    const QString parameters = PathParameter(call, 3);
    const bool wait = ScriptTextToBool(call.param(4));
    // The script sees only "-1" or the exit code; the trace log says what went wrong.
    const auto tell = [&call](const QString& why) { call.ctx.services().WriteTraceLog(call.name() + QStringLiteral(": ") + why); };
    QString why = QStringLiteral("the script file's path is empty");
    const std::optional<LightModeProgram> program =
        scriptNative.isEmpty() ? std::nullopt : LightModeProgram::Build(scriptNative, NativePath(call.ctx.run.ExeFile), &why);
    if (!program) {
        tell(why);
        call.setResultPlain(2, QStringLiteral("-1"));
        return;
    }
    qint32 code;
    {
        ArchiveLibraryCopy library(NativePath(call.ctx.run.SetupFolder), program->folder(), tell);
        QString failed;
        code = runAndWait(call, [=, &failed] { return ShellExecuteAndWait(script, parameters, true, wait, &failed); });
        if (!failed.isEmpty())
            tell(failed);
        // A program still running needs its file and library: both stay, and the
        // script stays in its ".nox" copy.
        if (!wait && code == kStillActive) {
            library.keep();
            call.setResultPlain(2, QString::number(code));
            return;
        }
    }
    if (!program->Restore(&why))
        tell(why);
    call.setResultPlain(2, QString::number(code));
}

struct Account {
    uid_t user;
    gid_t group;
};

// The account named, or the "Run Program As" failure code.
std::variant<Account, qint32> lookUpAccount(const QString& name)
{
    if (geteuid() != 0)
        return kLogonPrivilegeNotHeld; // only root may start programs as another account
    const QByteArray bytes = name.toLocal8Bit();
    const passwd* entry = getpwnam(bytes.constData());
    if (!entry)
        return kLogonFailure;
    return Account{entry->pw_uid, entry->pw_gid};
}

qint32 startAs(const ProgramStart& base, const QString& user, bool wait, QString* why)
{
    ProgramStart start = base;
    if (!user.isEmpty()) {
        const auto account = lookUpAccount(user);
        if (const qint32* code = std::get_if<qint32>(&account))
            return *code;
        start.user = std::get<Account>(account).user;
        start.group = std::get<Account>(account).group;
    }
    const QFileInfo info(start.program);
    if (!info.isFile() || !info.isExecutable()) {
        *why = start.program + QStringLiteral(": no program file");
        return user.isEmpty() ? kStartFailed : kStartAsUserFileNotFound;
    }
    const pid_t pid = StartProgram(start, why);
    if (pid < 0)
        return user.isEmpty() ? kStartFailed : kStartAsUserFailed;
    if (!wait) {
        ReleaseProgram(pid);
        return kStillActive;
    }
    return WaitForProgram(pid);
}

void runProgramAs(CommandCall& call)
{
    ProgramStart start;
    start.program = NativePath(PathParameter(call, 1));
    const QString folder = PathParameter(call, 2);
    start.arguments = tarn::process::SplitWindowsCommandLine(PathParameter(call, 3));
    (void)RequireScriptInteger(call.param(4)); // the show mode: a text that is no number is an error
    const QString user = PathParameter(call, 5);
    const bool wait = ScriptTextToBool(call.param(9));
    const QString environment = PathParameter(call, 10);
    if (!environment.isEmpty())
        start.environment = environment.split(QStringLiteral("\r\n"));

    QString remembered;
    if (!folder.isEmpty()) {
        remembered = QDir::currentPath();
        QDir::setCurrent(NativePath(folder));
    }
    QString why;
    const qint32 code = runAndWait(call, [=, &why] { return startAs(start, user, wait, &why); });
    if (!remembered.isEmpty())
        QDir::setCurrent(remembered);
    if (!why.isEmpty())
        call.ctx.services().WriteTraceLog(call.name() + QStringLiteral(": ") + why);
    call.setResultPlain(8, QString::number(code));
}

} // namespace

void AddProgramRunCommands(CommandTable& table)
{
    AddCommand(table, "Run Program", runProgram, {CheckRule::definesWhenNotEmpty(4)});
    AddCommand(table, "Run Program As", runProgramAs, {CheckRule::definesWhenNotEmpty(8)});
    AddCommand(table, "Run Light Mode Setup", runLightModeSetup, {CheckRule::defines(2)});
}

} // namespace tarn::setup
