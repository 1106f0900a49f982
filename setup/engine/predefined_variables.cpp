/*
 * Fills the script variable store in two stages around the bootstrap.
 * DefinePreInitializationVariables gives three variables start values. DefinePredefinedVariables
 * then keeps what the bootstrap left defined, gives defaults to the rest of that group and
 * overwrites every other predefined variable from the run state and the script's header lines. It
 * ends with RefreshWatchedVariables, which copies four variables back into the engine context and
 * keeps DATE and TIME current through a per-second cache in ctx.clockTexts.
 * InjectCommandLineVariables writes the command-line pairs under a context label of their own.
 */
#include "setup/engine/predefined_variables.h"

#include "platform/text/ansi_code_page.h"
#include "setup/engine/engine_context.h"

#include <QDateTime>
#include <QLocale>

#include <unistd.h>
#include <utility>

namespace tarn::setup {

namespace {

const QString kInitialization = QStringLiteral("Initialization");

QString folderOf(const QString& path)
{
    // The trailing backslash is kept: "C:\a\b.exe" gives "C:\a\", and a path without any
    // backslash, or an empty one, gives an empty text.
    const qsizetype slash = path.lastIndexOf(u'\\');
    return slash < 0 ? QString() : path.left(slash + 1);
}

QString fileOf(const QString& path)
{
    // With no backslash lastIndexOf gives -1, so mid(0) returns the whole path; "C:\a\b.exe" gives
    // "b.exe".
    return path.mid(path.lastIndexOf(u'\\') + 1);
}

} // namespace

void DefinePreInitializationVariables(EngineContext& ctx)
{
    const QString context = QStringLiteral("Pre-Initialization");
    ScriptVariables& v = ctx.ScriptVariables;
    v.AssignVariable(QStringLiteral("TARGETDIR"), QString(), context);
    v.AssignVariable(QStringLiteral("STARTMENU"), ctx.lists.title, context);
    // Installing for all users takes the rights of the machine's administrator.
    v.AssignVariable(QStringLiteral("ALLUSERS"), BoolToScriptText(::geteuid() == 0), context);
}

void DefinePredefinedVariables(EngineContext& ctx)
{
    ScriptVariables& v = ctx.ScriptVariables;
    const RunState& r = ctx.run;
    // Every value written through this helper carries the "Initialization" context.
    auto set = [&](const char* name, const QString& value) {
        v.AssignVariable(QString::fromLatin1(name), value, kInitialization);
    };
    // The bootstrap owns these; they get defaults only when it left them undefined.
    auto keep = [&](const char* name, const QString& fallback) {
        // Only existence is tested, so a variable the bootstrap defined with an empty value keeps
        // that empty value.
        if (!v.VariableExists(QString::fromLatin1(name)))
            set(name, fallback);
    };
    keep("TARGETDIR", QString());
    keep("STARTMENU", ctx.lists.title);
    keep("ALLUSERS", QStringLiteral("FALSE"));
    keep("PRODUCTCODE", ctx.lists.productCode);
    keep("REVISIONCODE", ctx.lists.revisionCode);
    keep("ENGINECACHE", QString());
    keep("UNINSTALLLINK", QString());
    keep("DATADIR", r.DataFolder);
    keep("NEEDSUPGRADE", QStringLiteral("FALSE"));
    keep("MAINTENANCE", QStringLiteral("FALSE"));
    keep("NEWINSTANCE", QStringLiteral("FALSE"));
    keep("USERNAME", QString());
    keep("USERCOMPANY", QString());

    set("QOPFLOGO", QString());
    set("SELECTED", QStringLiteral("0"));
    set("WINDOWHANDLE", QStringLiteral("0"));
    set("PROGRESS", QStringLiteral("0"));
    set("EXEFILE", r.ExeFile);
    set("EXEDIR", r.SetupFolder);
    set("ROOTDIR", r.SetupFolder);
    // From the first set() above to the end, every name is written unconditionally, replacing any
    // value the bootstrap gave it.
    for (const char* name : {"PROGRESSTEXT", "PROGRESSMODE", "LASTERROR", "COPYWEBLOCK"})
        set(name, QString());
    for (const char* name : {"ABORT", "LICENSE", "REBOOTCOMPUTER", "MINIMUM", "PERSONALIZED", "REPAIR", "REMOVE", "ADVERTISE"})
        set(name, QStringLiteral("FALSE"));
    for (const char* name : {"RUNAPP", "COMPLETE", "MODIFY"})
        set(name, QStringLiteral("TRUE"));
    set("WIZARD", QStringLiteral("NEXT"));
    set("REBOOTNOW", QStringLiteral("OK"));
    set("VERSION", ctx.lists.version);
    set("TITLE", ctx.lists.title);
    set("COMPANY", ctx.lists.publisher);
    set("SILENT", BoolToScriptText(r.SilentMode));
    set("LOGGED", r.TraceLogFile);
    set("CMDLINE", r.CommandLineTail);
    set("SFXPATH", folderOf(r.SfxPath));
    set("SFXFILE", r.SfxPath.isEmpty() ? QString() : fileOf(r.SfxPath));
    set("GPOPATH", folderOf(r.GpoPath));
    set("NEWLINE", QStringLiteral("\r\n"));
    set("TEMPDIR", r.TempFolder);
    set("SUPPORTDIR", r.SupportFolder);
    set("MSIFILE", ctx.packagePath);
    set("LANGUAGE", QString());
    // Called last so the engine's silent flag, trace log file and wizard title follow the values
    // just written, and DATE and TIME exist before the first command.
    RefreshWatchedVariables(ctx);
}

void InjectCommandLineVariables(EngineContext& ctx)
{
    const QStringList& pairs = ctx.run.CommandLineVariables;
    const QString context = QString::fromLatin1(kContextInjectOverride);
    // Walks NAME, VALUE pairs: a trailing name without a value is skipped, and a name given twice
    // ends with its later value because the assignments run in order.
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2)
        ctx.ScriptVariables.AssignVariable(tarn::text::AnsiUpperText(pairs.at(i)), pairs.at(i + 1), context);
}

void RefreshWatchedVariables(EngineContext& ctx)
{
    ScriptVariables& v = ctx.ScriptVariables;
    ctx.run.TraceLogFile = v.GetExpandedVariable(QStringLiteral("LOGGED"));
    // The silent flag goes into the run state and, through setSilentMode, back into the variable
    // store.
    ctx.run.SilentMode = ScriptTextToBool(v.GetExpandedVariable(QStringLiteral("SILENT")));
    v.setSilentMode(ctx.run.SilentMode);
    ctx.wizardTitle = v.GetExpandedVariable(QStringLiteral("TITLE"));
    // Compared exactly with "TRUE", unlike SILENT, which goes through ScriptTextToBool.
    ctx.wizardTitleOnly = v.GetExpandedVariable(QStringLiteral("QOPFLOGO")) == QLatin1String("TRUE");
    // The texts change once a second at most: format them only then. A command may have
    // written either variable in between, so each is put back when it differs.
    ClockTexts& clock = ctx.clockTexts;
    // Whole seconds since the epoch identify the cached texts, so the locale formatting below runs
    // only when this value changes.
    const qint64 second = QDateTime::currentMSecsSinceEpoch() / 1000;
    if (second != clock.second) {
        const QDateTime now = QDateTime::currentDateTime();
        // The default locale decides the date and time formats.
        const QLocale locale;
        clock.second = second;
        clock.date = locale.toString(now.date(), QLocale::ShortFormat);
        clock.time = locale.toString(now.time(), QLocale::LongFormat);
    }
    for (const auto& [name, text] : {std::pair{QStringLiteral("DATE"), &clock.date}, std::pair{QStringLiteral("TIME"), &clock.time}}) {
        // The stored, unexpanded value is compared, so an unchanged text causes no assignment.
        if (v.StoredValue(name) != *text)
            v.AssignVariable(name, *text, kInitialization);
    }
}

} // namespace tarn::setup
