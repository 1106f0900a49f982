/*
 * Writes and removes the entries that start setup again after a restart. ResumeArguments copies
 * the original arguments minus NAME=value presets whose name IsSecretName flags. MakeResumeEntry
 * joins that tail to the self-extractor path, or the program path when there is none, and takes
 * its scope from ALLUSERS. RegisterResumeEntry stores the result as a registry run value and as an
 * XDG autostart file, tracing each dropped preset and any failure to write the file.
 * RemoveResumeEntries deletes both kinds in both scopes, found again by the same eight
 * product-code characters.
 */
#include "setup/engine/resume_entry.h"

#include "setup/engine/command_line_tail.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/secret_names.h"
#include "platform/files/new_folder.h"
#include "platform/files/whole_file.h"
#include "platform/paths/paths.h"
#include "platform/process/desktop_exec.h"
#include "platform/registry/registry.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace tarn::setup {

namespace {

void traceResume(EngineContext& ctx, const QString& line)
{
    ctx.services().WriteTraceLog(QStringLiteral("    ") + line);
}

// The name of a NAME=value argument (a preset of a script variable, as the command line
// gives them), else empty.
QString presetName(const QString& argument)
{
    // Switches are never presets, even when they hold '=': "/m=C:\x" gives an empty name.
    if (argument.startsWith(u'/') || argument.startsWith(u'-'))
        return {};
    const qsizetype equals = argument.indexOf(u'=');
    // equals > 0 rejects an empty name: "=x" gives nothing, while "KEY=1=2" gives "KEY".
    return equals > 0 ? argument.left(equals) : QString();
}

} // namespace

QStringList ResumeArguments(const EngineContext& ctx, QStringList* leftOut)
{
    QStringList kept;
    for (const QString& argument : ctx.run.CommandLineArguments) {
        const QString name = presetName(argument);
        // Arguments that are not presets skip the secret test and are kept.
        if (!name.isEmpty() && IsSecretName(name)) {
            if (leftOut)
                *leftOut << name;
            continue;
        }
        kept << argument;
    }
    return kept;
}

ResumeEntry MakeResumeEntry(const EngineContext& ctx)
{
    ResumeEntry entry;
    // ALLUSERS is read from the store at this moment, so a script that changed it decides the
    // scope.
    entry.allUsers = ScriptTextToBool(ctx.ScriptVariables.GetExpandedVariable(QStringLiteral("ALLUSERS")));
    entry.key = kRunKey;
    // For "{1234ABCD-...}" this is "1234ABCD"; RemoveResumeEntries derives the name the same way,
    // so the two must stay in step.
    entry.name = ctx.lists.productCode.mid(1, 8);
    entry.data = ctx.run.SfxPath.isEmpty() ? ctx.run.ExeFile : ctx.run.SfxPath;
    const QString tail = CommandLineTail(ResumeArguments(ctx));
    // The space is added only with a tail, so data never ends in a blank.
    if (!tail.isEmpty())
        entry.data += QStringLiteral(" ") + tail;
    return entry;
}

QString AutostartFolder(bool allUsers)
{
    if (allUsers) {
        const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
        // Only the first entry of the colon-separated list counts, and an empty or relative one
        // falls back to /etc/xdg: "/opt/xdg:/etc/xdg" gives "/opt/xdg/autostart".
        const QString first = dirs.section(u':', 0, 0);
        return (first.startsWith(u'/') ? first : QStringLiteral("/etc/xdg")) + QStringLiteral("/autostart");
    }
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative or unset XDG_CONFIG_HOME gives way to ~/.config.
    return (config.startsWith(u'/') ? config : QDir::homePath() + QStringLiteral("/.config")) + QStringLiteral("/autostart");
}

QString AutostartFile(bool allUsers, const QString& entryName)
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9-]+$"));
    // Only letters, digits and hyphens pass, so the name cannot add separators or dots to the
    // path; an empty name fails too.
    if (!plainName.match(entryName).hasMatch())
        return {};
    return AutostartFolder(allUsers) + QStringLiteral("/vaqstub-resume-") + entryName + QStringLiteral(".desktop");
}

std::optional<QByteArray> AutostartEntryText(const QString& program, const QStringList& arguments)
{
    for (const QString& argument : arguments) {
        // A desktop entry is read line by line, so a line break would end the Exec line early; the
        // whole entry is refused instead.
        if (argument.contains(u'\n') || argument.contains(u'\r'))
            return std::nullopt;
    }
    const QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Resume setup\nExec=")
        + tarn::process::DesktopExecValue(program, arguments)
        + QStringLiteral("\nTerminal=false\nX-GNOME-Autostart-enabled=true\n");
    return text.toUtf8();
}

void RegisterResumeEntry(EngineContext& ctx)
{
    // Secrets stay out of both entries, which others may read. The resumed run finds a
    // secret the script keeps in the instance data (readable by its owner alone); any
    // other is gone, and the trace log says so.
    QStringList leftOut;
    const QStringList arguments = ResumeArguments(ctx, &leftOut);
    // An empty ENGINECACHE means no instance data is kept, so even a persisted preset is traced as
    // lost.
    const bool instanceDataKept = !ctx.ScriptVariables.GetExpandedVariable(QStringLiteral("ENGINECACHE")).isEmpty();
    for (const QString& name : leftOut) {
        // Persisted names are matched without regard to case.
        const bool persisted = ctx.ScriptVariables.PersistentVariables().contains(name, Qt::CaseInsensitive);
        traceResume(ctx, QStringLiteral("<ResumeEntry>") + name
            + (persisted && instanceDataKept
                   ? QStringLiteral(" left out: the resumed run takes it from the instance data")
                   : QStringLiteral(" left out: its value was not kept for the resumed run"))
            + QStringLiteral("</ResumeEntry>"));
    }
    const ResumeEntry entry = MakeResumeEntry(ctx);
    tarn::registry::Registry registry;
    // The scope follows entry.allUsers, the same flag that picks the autostart folder below.
    const auto root = entry.allUsers ? tarn::registry::Root::LocalMachine : tarn::registry::Root::CurrentUser;
    registry.setValue(root, entry.key, entry.name, tarn::registry::Value::fromString(entry.data));

    // The desktop's own start at log-in. Failing to write it costs the automatic resume
    // only, as a registry error does; the trace log says why.
    const QString file = AutostartFile(entry.allUsers, entry.name);
    // The registry value keeps the script-style path, while the desktop entry gets the native one.
    const QString program = tarn::paths::toNative(ctx.run.SfxPath.isEmpty() ? ctx.run.ExeFile : ctx.run.SfxPath);
    const auto text = AutostartEntryText(program, arguments);
    QString error;
    // The checks run in order and stop at the first failure; WriteWholeFile fills error itself
    // when writing fails.
    if (file.isEmpty())
        error = QStringLiteral("the product code gives no file name");
    else if (!text)
        error = QStringLiteral("an argument holds a line break");
    else if (!tarn::files::MakeFoldersOnPath(AutostartFolder(entry.allUsers), tarn::files::SharedFolderMode()))
        error = QStringLiteral("cannot create ") + AutostartFolder(entry.allUsers);
    else
        tarn::files::WriteWholeFile(file, *text, &error);
    if (!error.isEmpty())
        traceResume(ctx, QStringLiteral("<ResumeEntry>not written: ") + error + QStringLiteral("</ResumeEntry>"));
}

void RemoveResumeEntries(const EngineContext& ctx)
{
    const QString name = ctx.lists.productCode.mid(1, 8);
    // With no product code there is no entry name to look for.
    if (name.isEmpty())
        return;
    tarn::registry::Registry registry;
    // Both roots are tried because the scope used at registration is not known here; each value is
    // looked up before it is deleted.
    for (auto root : {tarn::registry::Root::CurrentUser, tarn::registry::Root::LocalMachine})
        if (registry.value(root, kRunKey, name))
            registry.deleteValue(root, kRunKey, name);
    // Both scopes' autostart files are removed; the result of QFile::remove is not checked, so a
    // missing file is not an error.
    for (bool allUsers : {false, true}) {
        const QString file = AutostartFile(allUsers, name);
        if (!file.isEmpty())
            QFile::remove(file);
    }
}

} // namespace tarn::setup
