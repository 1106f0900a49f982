// "Schedule Task" and "Delete Scheduled Task": tasks in the user's crontab. Each task
// is a marker line with its name and the schedule line after it; the program and its
// arguments are quoted one by one, so nothing of the script reaches the shell that
// cron starts as a command of its own.
#include "setup/engine/command_call.h"
#include "setup/files/file_commands.h"
#include "setup/fileutil/file_utilities.h"
#include "platform/process/windows_command_line.h"
#include "setup/services/service_commands.h"
#include "setup/system/wow64_mode.h"

#include <QDate>
#include <QTime>

#include <optional>

namespace tarn::setup {

namespace {

const QString kTaskMarker = QStringLiteral("# vaqstub task: ");

// The crontab's lines, empty for a user who has none yet; nullopt with the reason when
// it cannot be read, so that a crontab written back never loses tasks it could not see.
std::optional<QStringList> readCrontab(QString* failure)
{
    QByteArray output;
    QByteArray errors;
    const int code = RunTool(QStringLiteral("crontab"), {QStringLiteral("-l")}, {}, &output, &errors);
    if (code < 0) {
        *failure = QStringLiteral("no task scheduler (crontab) on this machine");
        return std::nullopt;
    }
    if (code != 0) {
        // "no crontab for <user>", exit status 1: the only failure that means no tasks.
        if (code == 1 && errors.trimmed().startsWith("no crontab for "))
            return QStringList();
        *failure = QStringLiteral("the crontab cannot be read (%1)").arg(QString::fromLocal8Bit(errors.trimmed()));
        return std::nullopt;
    }
    QStringList lines = QString::fromLocal8Bit(output).split(u'\n');
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Installs the lines and reads them back; the reason when crontab refused them.
std::optional<QString> writeCrontab(const QStringList& lines)
{
    QByteArray errors;
    if (RunTool(QStringLiteral("crontab"), {QStringLiteral("-")}, (lines.join(u'\n') + u'\n').toLocal8Bit(), nullptr,
                &errors)
        != 0)
        return QStringLiteral("crontab refused the tasks (%1)").arg(QString::fromLocal8Bit(errors.trimmed()));
    QString failure;
    const std::optional<QStringList> stored = readCrontab(&failure);
    if (!stored)
        return failure;
    if (*stored != lines)
        return QStringLiteral("the crontab does not hold the tasks as written");
    return std::nullopt;
}

// The lines without the task's marker and schedule line.
QStringList withoutTask(const QStringList& lines, const QString& name)
{
    QStringList kept;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i) == kTaskMarker + name) {
            ++i; // its schedule line
            continue;
        }
        kept.append(lines.at(i));
    }
    return kept;
}

// One shell word, quoted. Cron reads a "%" as a line end unless a backslash stands
// before it, and takes that backslash away: each "%" goes outside the quotes as "\%",
// so a backslash of the text (kept inside the quotes) never comes right before it.
QString cronWord(const QString& text)
{
    QString quoted = u'\'' + QString(text).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
    return quoted.replace(u'%', QStringLiteral("'\\%'"));
}

// A time as US English writes it; the current time when the text is none.
QTime usTime(const QString& text)
{
    for (const char* format : {"h:mm AP", "h:mm:ss AP", "h:mmAP", "H:mm", "H:mm:ss"}) {
        const QTime t = QTime::fromString(text.trimmed().toUpper(), QLatin1String(format));
        if (t.isValid())
            return t;
    }
    return QTime::currentTime();
}

// The schedule fields of cron: minute hour day-of-month month day-of-week.
QString schedule(CommandCall& call, std::function<bool(int)> exactlyTrue)
{
    const QDate today = QDate::currentDate();
    QString when = QStringLiteral("0 0 %1 %2 *").arg(today.day()).arg(today.month()); // once: today at 00:00
    if (exactlyTrue(5)) {
        const QTime start = usTime(call.vars().ExpandPath(call.expanded(7)));
        const QString days = call.vars().ExpandPath(call.expanded(6)).toLower();
        static const char* const names[] = {"monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday"};
        QString day;
        for (int i = 0; i < 7 && day.isEmpty(); ++i)
            if (days.contains(QLatin1String(names[i])))
                day = QString::number((i + 1) % 7);
        if (day.isEmpty())
            day = days.contains(QLatin1String("every day")) ? QStringLiteral("*") : QString::number(today.dayOfWeek() % 7);
        when = QStringLiteral("%1 %2 * * %3").arg(start.minute()).arg(start.hour()).arg(day);
    }
    // Cron knows no logon of a user: a task at logon runs at the system's start.
    if (exactlyTrue(4) || exactlyTrue(3))
        when = QStringLiteral("@reboot");
    return when;
}

void runScheduleTask(CommandCall& call)
{
    Wow64Scope scope(call.ctx, Wow64Scope::Redirection);
    const QString name = call.vars().ExpandPath(TranslatedParameter(call, 1, 1));
    const QString computer = PathParameter(call, 2);
    auto exactlyTrue = [&call](int k) { return call.vars().ExpandPath(call.expanded(k)) == QLatin1String("TRUE"); };
    const QString folder = PathParameter(call, 10);
    const QString program = NativePath(PathParameter(call, 11));
    const QStringList arguments = tarn::process::SplitWindowsCommandLine(PathParameter(call, 12));
    auto refuse = [&call](const QString& why) { call.ctx.services().WriteTraceLog(call.name() + QStringLiteral(": ") + why); };
    if (!IsThisComputer(computer))
        return refuse(QStringLiteral("tasks on other computers cannot be scheduled from here"));
    if (!IsSafeSystemName(name, true))
        return refuse(QStringLiteral("not a task name: ") + name);
    if (program.isEmpty() || HoldsLineBreak(folder) || HoldsLineBreak(program)
        || std::any_of(arguments.begin(), arguments.end(), HoldsLineBreak))
        return refuse(QStringLiteral("the program or its arguments cannot be scheduled"));
    // Root's crontab starts the program with root's rights.
    if (const QString refused = WhyRootMayNotStart(program); !refused.isEmpty())
        return refuse(refused);
    QString failure;
    const auto lines = readCrontab(&failure);
    if (!lines)
        return refuse(failure);

    QString command;
    if (!folder.isEmpty())
        command = QStringLiteral("cd ") + cronWord(NativePath(folder)) + QStringLiteral(" && ");
    command += cronWord(program);
    for (const QString& argument : arguments)
        command += u' ' + cronWord(argument);
    // The account and password of the task stay unused: the task runs under the
    // account whose crontab it is, and no password is ever written down.
    QStringList updated = withoutTask(*lines, name);
    updated << kTaskMarker + name << schedule(call, exactlyTrue) + u' ' + command;
    if (const std::optional<QString> failed = writeCrontab(updated))
        refuse(*failed);
}

void runDeleteScheduledTask(CommandCall& call)
{
    const QString name = call.vars().ExpandPath(TranslatedParameter(call, 1, 1));
    if (!IsThisComputer(PathParameter(call, 2)) || !IsSafeSystemName(name, true))
        return;
    QString failure;
    const auto lines = readCrontab(&failure);
    if (!lines)
        return call.ctx.services().WriteTraceLog(call.name() + QStringLiteral(": ") + failure);
    if (!lines->contains(kTaskMarker + name))
        return;
    if (const std::optional<QString> failed = writeCrontab(withoutTask(*lines, name)))
        call.ctx.services().WriteTraceLog(call.name() + QStringLiteral(": ") + *failed);
}

} // namespace

void AddScheduledTaskCommands(CommandTable& table)
{
    AddCommand(table, "Schedule Task", runScheduleTask);
    AddCommand(table, "Delete Scheduled Task", runDeleteScheduledTask);
}

} // namespace tarn::setup
