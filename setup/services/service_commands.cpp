/*
 * Registers every service command group and holds the helpers they share: translated parameters,
 * running a system tool without a shell, the root check of a program, and checks of names, unit
 * names and computers.
 */
#include "setup/services/service_commands.h"

#include "setup/engine/command_call.h"
#include "setup/engine/translations.h"
#include "platform/paths/native_files.h"

#include <QProcess>
#include <QStandardPaths>

#include <unistd.h>

namespace tarn::setup {

void AddServiceCommands(CommandTable& table)
{
    AddInstallerServiceCommands(table);
    AddProcessAndServiceQueries(table);
    AddShareCommands(table);
    AddAccessControlCommand(table);
    AddScheduledTaskCommands(table);
}

// When LANGUAGE expands to empty text, the expanded parameter is returned as it is. Otherwise its
// translated text is looked up and expanded again, since a translation may hold variables of its
// own.
QString TranslatedParameter(CommandCall& call, int k, int n)
{
    const QString value = call.expanded(k);
    if (call.vars().GetExpandedVariable(QStringLiteral("LANGUAGE")).isEmpty())
        return value;
    return call.vars().ExpandVariables(
        LocalizeVariableText(call.ctx.translations, call.ctx.lists.CompilerVariables, value, call.blockId(), n));
}

int RunTool(const QString& program, const QStringList& arguments, const QByteArray& input, QByteArray* output,
            QByteArray* errors)
{
    // The tool is started by the path that was checked: a file no other account can
    // change, in folders no other account can change, stays what was checked.
    const QString found = QStandardPaths::findExecutable(program);
    // When PATH has no such tool, the bare name is both checked and started.
    if (const QString refused = WhyRootMayNotStart(found.isEmpty() ? program : found); !refused.isEmpty()) {
        if (errors)
            *errors = refused.toLocal8Bit();
        return -1;
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(found.isEmpty() ? program : found, arguments);
    if (!process.waitForStarted())
        return -1;
    if (!input.isEmpty())
        process.write(input);
    // Closing the write channel, even with no input, gives the tool end of input; a tool reading
    // standard input would otherwise wait out the full 60000 ms.
    process.closeWriteChannel();
    if (!process.waitForFinished(60000)) {
        process.kill();
        // The killed process is waited for, so it is reaped before -1 is returned.
        process.waitForFinished();
        return -1;
    }
    if (output)
        *output = process.readAllStandardOutput();
    if (errors)
        *errors = process.readAllStandardError();
    // A crash does not count as a normal exit, so it gives -1 whatever its exit code.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

QString WhyRootMayNotStart(const QString& nativeProgram)
{
    if (::geteuid() != 0)
        return {};
    QString why;
    if (!tarn::paths::OpenFileToRun(nativeProgram, &why))
        return why.isEmpty() ? nativeProgram + QStringLiteral(": cannot be checked") : why;
    return {};
}

QString ServiceUnitName(const QString& service)
{
    static const QStringList suffixes{".service", ".socket", ".timer", ".target", ".path", ".mount"};
    // The suffix test is case-sensitive: "Agent.SERVICE" becomes "Agent.SERVICE.service".
    for (const QString& s : suffixes)
        if (service.endsWith(s))
            return service;
    return service + QStringLiteral(".service");
}

bool HoldsLineBreak(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

bool IsSafeSystemName(const QString& name, bool blanksAllowed)
{
    // The trimmed check leaves blanks only inside a name: "My Share" passes when blanks are
    // allowed, " Share" never does.
    if (name.isEmpty() || name.size() > 200 || name.startsWith(u'-') || name.trimmed() != name)
        return false;
    for (QChar c : name) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'_' || c == u'.' || c == u'-' || c == u'@' || c == u':';
        if (!plain && !(blanksAllowed && c == u' '))
            return false;
    }
    return true;
}

static QString thisHostName()
{
    char name[256] = {};
    // The buffer starts zeroed and one byte is held back, so even a cut-off name stays terminated.
    if (gethostname(name, sizeof name - 1) != 0)
        return {};
    return QString::fromLocal8Bit(name);
}

bool IsThisComputer(const QString& computer)
{
    QString name = computer;
    // Any number of leading backslashes is removed: "\\host" compares as "host".
    while (name.startsWith(u'\\'))
        name.remove(0, 1);
    return name.isEmpty() || name == u'.' || name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
        || name.compare(thisHostName(), Qt::CaseInsensitive) == 0;
}

} // namespace tarn::setup
