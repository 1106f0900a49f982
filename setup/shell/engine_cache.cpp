#include "setup/shell/engine_cache.h"

#include "platform/files/existing_below.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/installed_product.h"
#include "setup/engine/translations.h"
#include "setup/shell/disk_space.h"
#include "setup/shell/exit_codes.h"
#include "setup/installer/engine_cache_step.h"
#include "setup/shell/instance_data.h"
#include "platform/paths/native_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <fcntl.h>
#include <sys/stat.h>

#include <unistd.h>

namespace tarn::setup {

namespace {

const QString kBootstrap = QStringLiteral("Bootstrap");

QString withBackslash(const QString& path)
{
    return path.isEmpty() || path.endsWith(u'\\') ? path : path + u'\\';
}

QString parentFolder(const QString& windowsFolder)
{
    QString folder = windowsFolder;
    while (folder.endsWith(u'\\'))
        folder.chop(1);
    const qsizetype slash = folder.lastIndexOf(u'\\');
    return slash < 0 ? withBackslash(folder) : folder.left(slash + 1);
}

QString fileNameOf(const QString& windowsPath)
{
    return windowsPath.mid(windowsPath.lastIndexOf(u'\\') + 1);
}

bool ask(const std::function<bool(const QString&)>& query, const QString& a)
{
    try {
        return query && query(a);
    } catch (...) {
        return false; // the bootstrap's queries never fail the run
    }
}

// The folder with the data of an earlier installation, from the identity cache.
QString identityCacheFolder(const QString& productCode)
{
    try {
        tarn::registry::Registry registry;
        const QString key = QStringLiteral("SOFTWARE\\Halvern\\Kestrel\\Ident.Cache\\") + productCode;
        for (auto root : {tarn::registry::Root::LocalMachine, tarn::registry::Root::CurrentUser}) {
            const auto value = registry.value(root, key, QString());
            if (value && !value->text.isEmpty())
                return value->text;
        }
    } catch (...) {
    }
    return {};
}

void loadEarlierData(EngineContext& ctx, ComponentModel& model)
{
    const QString folder = identityCacheFolder(ctx.lists.productCode);
    if (folder.isEmpty())
        return;
    // Looked into through its handle, reached from the machine root's: a link another
    // account put at the folder is not followed.
    const QString native = tarn::paths::toNative(withBackslash(folder));
    const tarn::files::FileHandle handle = tarn::paths::OpenFolderAt(native, tarn::files::MissingFolders::Refuse, nullptr);
    if (!handle)
        return;
    QStringList candidates;
    for (const QByteArray& entry : tarn::files::NamesIn(handle.get())) {
        const QString name = QFile::decodeName(entry);
        struct stat status {};
        if (name.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive) && name.size() > 4
            && name.compare(QLatin1String("instance.dat"), Qt::CaseInsensitive) != 0
            && ::fstatat(handle.get(), entry.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(status.st_mode))
            candidates << name;
    }
    std::sort(candidates.begin(), candidates.end());
    const auto holds = [&](const QString& name) {
        struct stat status {};
        return ::fstatat(handle.get(), QFile::encodeName(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    };
    QString chosen;
    if (candidates.size() == 1) {
        chosen = candidates.first();
    } else {
        for (const QString& file : candidates) {
            const QString base = QFileInfo(file).completeBaseName();
            bool complete = true;
            for (const char* ext : {".exe", ".res", ".msi", ".par"})
                complete = complete && holds(base + QLatin1String(ext));
            if (complete) {
                chosen = file;
                break;
            }
        }
    }
    if (!chosen.isEmpty())
        ReadInstanceData(ctx, model, QDir(native).filePath(chosen), false, true);
}

// What the installed product's last run kept in its engine cache folder: its instance
// data, the size of its selection (added to the base size) and its command records.
void readInstalledRun(EngineContext& ctx, ComponentModel& model, const QString& cacheFolder)
{
    ReadInstanceData(ctx, model, tarn::paths::toNative(cacheFolder + ctx.run.SetupBaseName + QStringLiteral(".dat")), false,
                     false);
    for (qsizetype i = 0; i < model.ComponentNames.size(); ++i) {
        const QString& name = model.ComponentNames.at(i);
        if (i < model.ComponentSelected.size() && ScriptTextToBool(model.ComponentSelected.at(i))
            && !model.DeletedComponents.contains(name, Qt::CaseInsensitive))
            model.baseSize += GetComponentSize(model, name);
    }
    const QString records = tarn::paths::toNative(cacheFolder + ctx.run.SetupBaseName + QStringLiteral(".par"));
    if (tarn::paths::EntryAt(records)) {
        QString why;
        ctx.commandRecords = ReadAnsiLines(records, &why);
        if (!why.isEmpty())
            ctx.services().WriteTraceLog(QStringLiteral("The command records of the installed run cannot be read: ") + why);
    }
}

} // namespace

namespace {

QString lookUpEngineCacheRoot(bool allUsers)
{
    using tarn::paths::SpecialFolder;
    if (allUsers)
        return withBackslash(tarn::paths::specialFolderWindows(SpecialFolder::CommonAppData));
    QString root = tarn::paths::specialFolderWindows(SpecialFolder::LocalAppData);
    if (root.isEmpty())
        root = tarn::paths::specialFolderWindows(SpecialFolder::AppData);
    if (root.isEmpty())
        root = parentFolder(tarn::paths::specialFolderWindows(SpecialFolder::Desktop)) + QStringLiteral("Application Data");
    return withBackslash(root);
}

} // namespace

// The interpreter asks before every command; the answer depends only on the account
// the program runs as (the password database), which a run never changes, so each
// scope is looked up once.
QString GetEngineCacheRoot(bool allUsers)
{
    static const QString perUser = lookUpEngineCacheRoot(false);
    static const QString common = lookUpEngineCacheRoot(true);
    return allUsers ? common : perUser;
}

bool UsesAllUsersCache(const QString& cacheFolderName, const QString& packageBaseName)
{
    const QString file = GetEngineCacheRoot(false) + cacheFolderName + u'\\' + packageBaseName + QStringLiteral(".dat");
    return !tarn::paths::EntryAt(tarn::paths::toNative(file));
}

QString DefaultTargetFolder(const QString& title, bool administrator)
{
    using tarn::paths::SpecialFolder;
    const QString base = administrator ? withBackslash(tarn::paths::specialFolderWindows(SpecialFolder::ProgramFiles))
                                       : parentFolder(tarn::paths::specialFolderWindows(SpecialFolder::Personal));
    return base + title + u'\\';
}

void RunBootStrap(EngineContext& ctx, ComponentModel& model, const ProductQueries& queries)
{
    ScriptVariables& v = ctx.ScriptVariables;
    const RunState& run = ctx.run;
    const bool administrator = IsAdministrator();

    // 1. An instance file beside the setup program names another instance of the product.
    const QString instanceFile = tarn::paths::toNative(withBackslash(run.SetupFolder) + QStringLiteral("instance.dat"));
    const bool ownInstance = !run.SetupFolder.isEmpty() && tarn::paths::EntryAt(instanceFile);
    if (ownInstance) {
        QString why;
        const QStringList lines = ReadAnsiLines(instanceFile, &why);
        if (!why.isEmpty())
            ctx.services().WriteTraceLog(QStringLiteral("The instance file beside the setup cannot be read: ") + why);
        if (lines.size() > 0)
            ctx.lists.productCode = lines.at(0);
        if (lines.size() > 1)
            ctx.lists.revisionCode = lines.at(1);
        if (lines.size() > 2)
            ctx.lists.title = lines.at(2);
    }
    // 2.-4.
    v.AssignVariable(QStringLiteral("PRODUCTCODE"), ctx.lists.productCode, kBootstrap);
    v.AssignVariable(QStringLiteral("REVISIONCODE"), ctx.lists.revisionCode, kBootstrap);
    const QString targetFolder = DefaultTargetFolder(ctx.lists.title, administrator);
    // A product installed for one user keeps its cache in that user's root, also when
    // an administrator installed it.
    const bool allUsersCache = administrator && UsesAllUsersCache(ctx.lists.revisionCode, run.SetupBaseName);
    const QString cacheFolder = GetEngineCacheRoot(allUsersCache) + ctx.lists.revisionCode + u'\\';
    v.AssignVariable(QStringLiteral("UNINSTALLLINK"), cacheFolder + fileNameOf(run.ExeFile), kBootstrap);
    v.AssignVariable(QStringLiteral("ENGINECACHE"), cacheFolder, kBootstrap);
    // 5. Cache mode 2 keeps the data in the engine cache.
    const QString dataFolder = ctx.lists.cacheMode == 2 ? cacheFolder : run.DataFolder;
    v.AssignVariable(QStringLiteral("DATADIR"), dataFolder, kBootstrap);
    // 6.-7. Asked of the machine as the runs before this one left it: a run that died
    // after registering its product has not installed it.
    if (queries.finishInterruptedRuns)
        for (const QString& note : queries.finishInterruptedRuns())
            ctx.services().WriteTraceLog(note);
    bool needsUpgrade = false;
    try {
        needsUpgrade = queries.isInstalled && queries.needsUpgrade && queries.isInstalled(ctx.lists.productCode)
            && queries.needsUpgrade(ctx.lists.productCode, ctx.lists.revisionCode);
    } catch (...) {
        needsUpgrade = false; // the bootstrap's queries never fail the run
    }
    v.AssignVariable(QStringLiteral("NEEDSUPGRADE"), BoolToScriptText(needsUpgrade), kBootstrap);
    bool loadOldData = false;
    bool maintenance = false;
    if (needsUpgrade) {
        for (qsizetype i = 0; i + 1 < ctx.lists.CompilerVariables.size(); i += 2)
            if (ctx.lists.CompilerVariables.at(i).compare(QLatin1String("LOADOLDDATA"), Qt::CaseInsensitive) == 0)
                loadOldData = ctx.lists.CompilerVariables.at(i + 1) == QLatin1String("TRUE");
    } else {
        maintenance = ask(queries.isInstalled, ctx.lists.productCode);
    }
    v.AssignVariable(QStringLiteral("MAINTENANCE"), BoolToScriptText(maintenance), kBootstrap);
    // 8.-9.
    model.baseSize = 0;
    const QString dataFile = tarn::paths::toNative(cacheFolder + ctx.run.SetupBaseName + QStringLiteral(".dat"));
    if (maintenance) {
        readInstalledRun(ctx, model, cacheFolder);
    } else {
        model.clear();
        model.ComponentSizes = ctx.lists.ComponentSizes;
        model.define(kPredefinedComponent, true);
        ctx.commandRecords.clear();
        v.AssignVariable(QStringLiteral("TARGETDIR"), targetFolder, kBootstrap);
        v.AssignVariable(QStringLiteral("STARTMENU"), ctx.lists.title, kBootstrap);
        v.AssignVariable(QStringLiteral("ALLUSERS"), BoolToScriptText(administrator), kBootstrap);
        ReadInstanceData(ctx, model, dataFile, false, false);
    }
    // 10.
    if (loadOldData)
        loadEarlierData(ctx, model);
    // 11.
    v.AssignVariable(QStringLiteral("NEWINSTANCE"), QStringLiteral("FALSE"), QStringLiteral("Initialization"));
    if (!ownInstance && (maintenance || needsUpgrade))
        v.AssignVariable(QStringLiteral("NEWINSTANCE"), QStringLiteral("TRUE"), QStringLiteral("Initialization"));
}

void LoadInstalledEngineCache(EngineContext& ctx, ComponentModel& model)
{
    const QString folder = InstalledProductFolder(ctx.ScriptVariables.GetExpandedVariable(QStringLiteral("TITLE")),
                                                  RegistrationScope::CurrentUserThenLocalMachine);
    if (!folder.isEmpty())
        readInstalledRun(ctx, model, folder);
}

namespace {

const QString kAllUsers = QStringLiteral("ALLUSERS");
const QString kUninstallLink = QStringLiteral("UNINSTALLLINK");
const QString kEngineCache = QStringLiteral("ENGINECACHE");

std::array<quint64, 3> engineCacheStamps(const ScriptVariables& v, EngineCacheTexts& last)
{
    static const std::array<QString, 3> names{kAllUsers, kUninstallLink, kEngineCache};
    return v.ValueStamps(names, last.places);
}

// The stamps that vouch for the texts just put in place: read first, so that a write
// after them (a worker's) moves them; then the values are checked as they stand. None
// when ALLUSERS names other variables (its expansion may change without its own value)
// or a variable still differs (a write a command-line preset refused is tried again).
std::optional<std::array<quint64, 3>> stampsVouchingFor(const ScriptVariables& v, EngineCacheTexts& last)
{
    const std::array<quint64, 3> stamps = engineCacheStamps(v, last);
    const QString allUsers = v.StoredValue(kAllUsers).value_or(QString());
    if (allUsers.contains(u'$') || ScriptTextToBool(allUsers) != last.allUsers
        || v.StoredValue(kUninstallLink) != last.link || v.StoredValue(kEngineCache) != last.folder)
        return std::nullopt;
    return stamps;
}

} // namespace

// Before every command: ALLUSERS may have moved the engine cache. In cache mode 3 the
// cache is the installed product's own, where its uninstall registration points.
void RefreshEngineCacheVariables(EngineContext& ctx, EngineCacheTexts& last)
{
    ScriptVariables& v = ctx.ScriptVariables;
    const QString context = QStringLiteral("Engine Cache");
    if (ctx.lists.cacheMode == 3) {
        last.settledStamps.reset();
        const bool allUsers = ScriptTextToBool(v.GetExpandedVariable(kAllUsers));
        QString link = InstalledUninstallCommand(v.GetExpandedVariable(QStringLiteral("TITLE")),
                                                 ScopeForAllUsers(allUsers));
        link.remove(u'"');
        const qsizetype slash = link.lastIndexOf(u'\\');
        v.AssignVariable(kUninstallLink, link, context);
        v.AssignVariable(kEngineCache, slash < 0 ? QString() : link.left(slash + 1), context);
        return;
    }
    // Most commands change none of the inputs: then both variables are still right.
    if (last.settledStamps && *last.settledStamps == engineCacheStamps(v, last) && last.revisionCode == ctx.lists.revisionCode
        && last.exeFile == ctx.run.ExeFile)
        return;
    const bool allUsers = ScriptTextToBool(v.GetExpandedVariable(kAllUsers));
    if (!last.known || last.allUsers != allUsers || last.revisionCode != ctx.lists.revisionCode
        || last.exeFile != ctx.run.ExeFile) {
        const QString cacheFolder = GetEngineCacheRoot(allUsers) + ctx.lists.revisionCode + u'\\';
        last = EngineCacheTexts{true, allUsers, ctx.lists.revisionCode, ctx.run.ExeFile, cacheFolder,
                                cacheFolder + fileNameOf(ctx.run.ExeFile), std::nullopt, last.places};
    }
    // A command may have written either variable since: each is put back when it differs.
    for (const auto& [name, text] : {std::pair{&kUninstallLink, &last.link}, std::pair{&kEngineCache, &last.folder}}) {
        if (v.StoredValue(*name) != *text)
            v.AssignVariable(*name, *text, context);
    }
    last.settledStamps = stampsVouchingFor(v, last);
}

QString InstanceDataFile(const EngineContext& ctx)
{
    const QString cache = ctx.ScriptVariables.GetExpandedVariable(QStringLiteral("ENGINECACHE"));
    if (cache.isEmpty() || ctx.run.SetupBaseName.isEmpty())
        return {};
    return tarn::paths::toNative(withBackslash(cache) + ctx.run.SetupBaseName + QStringLiteral(".dat"));
}

void KeepInstanceData(EngineContext& ctx, const ComponentModel& model)
{
    if (ctx.ScriptVariables.PersistentVariables().isEmpty())
        return;
    // A first installation the user cancelled leaves nothing of the product behind,
    // instance data included; a cancelled repair or change keeps the installed product's.
    if (ctx.exitCode == kExitCancelled
        && !ScriptTextToBool(ctx.ScriptVariables.GetExpandedVariable(QStringLiteral("MAINTENANCE")))) {
        ctx.services().WriteTraceLog(QStringLiteral("The cancelled installation keeps no instance data"));
        return;
    }
    // So does a run that failed after its first installation failed.
    if (ctx.firstInstallationFailed && ctx.exitCode != kExitNormal) {
        ctx.services().WriteTraceLog(QStringLiteral("The failed installation keeps no instance data"));
        return;
    }
    const QString file = InstanceDataFile(ctx);
    if (file.isEmpty())
        return;
    WriteInstanceData(ctx, model, file, false, ctx.writeInstanceDataAnew);
}

} // namespace tarn::setup
