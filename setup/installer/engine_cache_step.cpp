#include "setup/installer/engine_cache_step.h"

#include "platform/files/whole_file.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "platform/text/ansi_code_page.h"
#include "setup/engine/archive_library.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/installed_product.h"
#include "setup/engine/script_error.h"
#include "setup/engine/script_variables.h"
#include "setup/engine/secret_names.h"
#include "setup/fileutil/pending_deletes.h"
#include "setup/installer/installer_run.h"
#include "setup/installer/pending_cache_package.h"

#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

namespace tarn::setup {

namespace {

using tarn::registry::Root;
using tarn::registry::Value;

const QString kIdentityKey = QStringLiteral("SOFTWARE\\Halvern\\Kestrel\\Ident.Cache\\");

QString variableText(EngineContext& ctx, const char* name)
{
    const QString n = QString::fromLatin1(name);
    return ctx.ScriptVariables.VariableExists(n) ? ctx.ScriptVariables.GetVariableValue(n) : QString();
}

// Every step below names its failure in the trace log: the cache lies below the machine
// root, whose owner may have put a link at any of its names.
// Each is also kept in `failures`, so that the run does not report the step as done.
void noteFailure(EngineContext& ctx, QStringList& failures, const QString& what, const QString& why)
{
    failures << what + QStringLiteral(": ") + why;
    ctx.services().WriteTraceLog(failures.last());
}

// Copies over an existing file; a missing source copies nothing. A file holding
// secrets is copied for its owner alone. The target is reached from the machine root's
// handle and replaced whole.
void copyOver(EngineContext& ctx, QStringList& failures, const QString& sourceWindows, const QString& targetWindows,
              tarn::files::FileAccess access = tarn::files::FileAccess::Usual)
{
    const QString source = tarn::paths::toNative(sourceWindows);
    if (!tarn::paths::EntryAt(source))
        return;
    QString why;
    if (!tarn::paths::CopyFileAt(source, tarn::paths::toNative(targetWindows), &why, access))
        noteFailure(ctx, failures, QStringLiteral("Cannot copy ") + sourceWindows + QStringLiteral(" to ") + targetWindows, why);
}

// Lines in the scripts' code page ended by CR LF, written whole or not at all. A
// text the code page cannot hold is kept out rather than written damaged.
void writeCacheLines(EngineContext& ctx, QStringList& failures, const QString& targetWindows, const QStringList& lines,
                     tarn::files::FileAccess access = tarn::files::FileAccess::Usual)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    const std::optional<QByteArray> bytes = tarn::text::EncodeAnsiText(text);
    QString error = QStringLiteral("a text the code page cannot hold");
    if (!bytes || !tarn::paths::WriteWholeFileAt(tarn::paths::toNative(targetWindows), *bytes, &error, access))
        noteFailure(ctx, failures, QStringLiteral("Cannot write ") + targetWindows, error);
}

void removeCacheFile(EngineContext& ctx, QStringList& failures, const QString& windowsFile)
{
    QString why;
    if (!tarn::paths::RemoveFileAt(tarn::paths::toNative(windowsFile), &why))
        noteFailure(ctx, failures, QStringLiteral("Cannot remove ") + windowsFile, why);
}

// Removes the cache folder; one that cannot go now (a program in it is still running)
// is moved aside to the first free "~<n>" name beside it and deleted at the next start.
// Whatever stays is named in the trace log.
void removeCacheFolder(EngineContext& ctx, QStringList& failures, const QString& cache)
{
    const QString native = tarn::paths::toNative(cache);
    QString why;
    if (tarn::paths::RemoveTreeAt(native, &why))
        return;
    noteFailure(ctx, failures, QStringLiteral("Cannot remove the engine cache ") + cache, why);
    const std::optional<struct stat> standing = tarn::paths::EntryAt(native);
    if (!standing || !S_ISDIR(standing->st_mode))
        return; // gone after all, or another account's link, which is that account's
    const QString parent = cache.left(cache.lastIndexOf(QLatin1Char('\\'), -2) + 1);
    for (int n = 0; n < 10000; ++n) {
        const QString aside = parent + QLatin1Char('~') + QString::number(n);
        if (tarn::paths::EntryAt(tarn::paths::toNative(aside)))
            continue;
        QString renameWhy;
        if (!tarn::paths::RenameInFolderAt(native, QFile::encodeName(QLatin1Char('~') + QString::number(n)), &renameWhy)) {
            noteFailure(ctx, failures, QStringLiteral("Cannot move the engine cache ") + cache + QStringLiteral(" aside"), renameWhy);
            return;
        }
        const QString program = ctx.run.ExeFile.mid(ctx.run.ExeFile.lastIndexOf(QLatin1Char('\\')) + 1);
        DeleteFileAtReboot(aside + QLatin1Char('\\') + program);
        DeleteFileAtReboot(aside + u'\\' + QLatin1String(kArchiveLibraryName));
        DeleteFileAtReboot(aside);
        return;
    }
}

// The package the cache keeps (Windows form): the setup's own, or the package a new
// instance was made in.
QString cachedPackageSource(EngineContext& ctx)
{
    const NewInstanceState& instance = BackEndOf(ctx).instance;
    return instance.editedPackage.isEmpty() ? ctx.run.SetupFolder + ctx.run.SetupBaseName + QStringLiteral(".msi")
                                            : tarn::paths::toWindows(instance.editedPackage);
}

// The command records went into the package as properties and into the .par file: a
// secret among them leaves both readable by their owner alone.
tarn::files::FileAccess recordsAccess(EngineContext& ctx)
{
    return HoldsSecretValue(ctx.commandRecords) ? tarn::files::FileAccess::OwnerOnly : tarn::files::FileAccess::Usual;
}

// A run that installs or advertises keeps the package; a removal removes the cache.
bool keepsPackage(bool install, bool remove)
{
    return install || !remove;
}

void registerProduct(EngineContext& ctx, const QString& cache, const QString& programName)
{
    ScriptVariables& vars = ctx.ScriptVariables;
    const QString productCode = variableText(ctx, "PRODUCTCODE");
    const QString title = variableText(ctx, "TITLE");
    const Root root = ScriptTextToBool(variableText(ctx, "ALLUSERS")) ? Root::LocalMachine : Root::CurrentUser;
    tarn::registry::Registry reg;
    // One transaction: one sync of the registry for the entries below, not one each (each
    // its own when the database cannot start one).
    const bool gathered = reg.beginWrites();
    // There is no installer program on this machine: both the product code's entry and
    // the installer's own (hidden) one name the setup in the engine cache, which removes
    // the product through its script.
    const QString removal = QStringLiteral("\"%1%2\" REMOVE=TRUE MODIFY=FALSE").arg(cache, programName);
    reg.setValue(root, kUninstallKey + productCode, QStringLiteral("UninstallString"), Value::fromString(removal));
    if (root != Root::LocalMachine && reg.keyExists(Root::LocalMachine, kUninstallKey + productCode))
        reg.setValue(Root::LocalMachine, kUninstallKey + productCode, QStringLiteral("UninstallString"),
                     Value::fromString(removal));
    if (!title.isEmpty()) {
        const QString key = kUninstallKey + title;
        const ScriptLists& header = ctx.lists;
        const std::pair<const char*, QString> values[] = {
            {"DisplayIcon", cache + programName},
            {"DisplayName", title},
            {"UninstallString", removal},
            {"ModifyPath", cache + programName},
            {"Publisher", header.publisher},
            {"Contact", header.supportContact},
            {"HelpLink", header.helpLink},
            {"URLUpdateInfo", header.updateLink},
            {"Comments", header.comments},
            {"InstallLocation", vars.ExpandPath(variableText(ctx, "TARGETDIR"))},
        };
        for (const auto& [name, value] : values)
            reg.setValue(root, key, QString::fromLatin1(name), Value::fromString(value));
    }
    reg.setValue(root, kIdentityKey + productCode, QString(), Value::fromString(cache));
    if (gathered && !reg.commitWrites())
        ctx.services().WriteTraceLog(
            QStringLiteral("Cannot register the product %1: %2").arg(productCode, reg.lastError()));
}

void unregisterProduct(EngineContext& ctx)
{
    const QString productCode = variableText(ctx, "PRODUCTCODE");
    const QString title = variableText(ctx, "TITLE");
    tarn::registry::Registry reg;
    for (Root root : {Root::LocalMachine, Root::CurrentUser}) {
        if (!title.isEmpty())
            reg.deleteTree(root, kUninstallKey + title);
        reg.deleteTree(root, kUninstallKey + productCode);
        reg.deleteTree(root, kIdentityKey + productCode);
    }
}

// A copy into the folder above the cache: the same file system, and no trace in the
// cache itself of a run that fails.
std::unique_ptr<PendingCachePackage> startCacheCopy(EngineContext& ctx, const QString& cache, const QString& sourceWindows,
                                                    bool ownerOnly)
{
    const QString source = tarn::paths::toNative(sourceWindows);
    if (!tarn::paths::EntryAt(source))
        return nullptr; // nothing to keep, as UpdateEngineCache finds too
    QString above = cache;
    above.chop(1);
    above = above.left(above.lastIndexOf(QLatin1Char('\\')) + 1);
    return PendingCachePackage::Start(source, tarn::paths::toNative(above), ownerOnly,
                                      [&ctx](const QString& line) { ctx.services().WriteTraceLog(line); });
}

} // namespace

QString EngineCacheFolder(EngineContext& ctx)
{
    InstallerBackEnd& backEnd = BackEndOf(ctx);
    if (!backEnd.engineCacheRoot)
        return {};
    static const QRegularExpression guid(QStringLiteral("^\\{[0-9A-Fa-f-]{36}\\}$"));
    const QString revision = variableText(ctx, "REVISIONCODE");
    if (!guid.match(revision).hasMatch())
        return {};
    return backEnd.engineCacheRoot(ScriptTextToBool(variableText(ctx, "ALLUSERS"))) + revision + QLatin1Char('\\');
}

bool CachedPackageTakesTheEdits(EngineContext& ctx)
{
    const NewInstanceState& instance = BackEndOf(ctx).instance;
    return instance.newInstance || !instance.editedPackage.isEmpty();
}

std::unique_ptr<PendingCachePackage> StartCachePackageCopy(EngineContext& ctx, bool install, bool remove)
{
    const QString cache = EngineCacheFolder(ctx);
    if (cache.isEmpty() || !keepsPackage(install, remove))
        return nullptr;
    return startCacheCopy(ctx, cache, cachedPackageSource(ctx),
                          recordsAccess(ctx) == tarn::files::FileAccess::OwnerOnly);
}

std::unique_ptr<PendingCachePackage> StartCacheProgramCopy(EngineContext& ctx, bool install, bool remove)
{
    const QString cache = EngineCacheFolder(ctx);
    if (cache.isEmpty() || !keepsPackage(install, remove))
        return nullptr;
    return startCacheCopy(ctx, cache, ctx.run.ExeFile, false);
}

QStringList UpdateEngineCache(EngineContext& ctx, bool install, bool remove, PendingCachePackage* package,
                              PendingCachePackage* program)
{
    QStringList failures;
    const QString cache = EngineCacheFolder(ctx);
    if (cache.isEmpty())
        return failures;
    const QString cacheNative = tarn::paths::toNative(cache);
    const QString advertisedMark = tarn::paths::toNative(cache + QStringLiteral("__ad"));
    const bool advertise = !install && !remove;
    QString why;
    if (advertise) {
        if (!tarn::paths::OpenFolderAt(advertisedMark, tarn::files::MissingFolders::Make, &why))
            noteFailure(ctx, failures, QStringLiteral("Cannot mark the engine cache ") + cache + QStringLiteral(" advertised"), why);
    } else if (tarn::paths::EntryAt(advertisedMark) && !tarn::paths::RemoveEmptyFolderAt(advertisedMark, &why)) {
        noteFailure(ctx, failures, QStringLiteral("Cannot remove the advertised mark of ") + cache, why);
    }

    const QString productCode = variableText(ctx, "PRODUCTCODE");
    if (!keepsPackage(install, remove)) {
        if (ctx.lists.cacheMode == 2 && !productCode.isEmpty())
            removeCacheFile(ctx, failures, cache + productCode);
        removeCacheFolder(ctx, failures, cache);
        ctx.engineCacheRemoved = true;
        unregisterProduct(ctx);
        return failures;
    }

    if (!tarn::paths::OpenFolderAt(cacheNative, tarn::files::MissingFolders::Make, &why)) {
        // No cache, so no registration that would name it.
        noteFailure(ctx, failures, QStringLiteral("Cannot make the engine cache ") + cache, why);
        return failures;
    }
    if (ctx.lists.cacheMode == 2 && !productCode.isEmpty())
        writeCacheLines(ctx, failures, cache + productCode, {}); // the source marker: an empty file
    const RunState& r = ctx.run;
    const QString programName = r.ExeFile.mid(r.ExeFile.lastIndexOf(QLatin1Char('\\')) + 1);
    if (!program || !program->Place(cacheNative, programName, &why)) {
        if (program)
            ctx.services().WriteTraceLog(QStringLiteral("The program copy made during the installation cannot be kept (")
                                         + why + QStringLiteral("): it is copied again"));
        copyOver(ctx, failures, r.ExeFile, cache + programName);
    }
    const QString packageName = r.SetupBaseName + QStringLiteral(".msi");
    if (!package || !package->Place(cacheNative, packageName, &why)) {
        if (package)
            ctx.services().WriteTraceLog(QStringLiteral("The package copy made during the installation cannot be kept (")
                                         + why + QStringLiteral("): it is copied again"));
        copyOver(ctx, failures, cachedPackageSource(ctx), cache + packageName, recordsAccess(ctx));
    }
    copyOver(ctx, failures, r.SetupFolder + r.SetupBaseName + QStringLiteral(".res"), cache + r.SetupBaseName + QStringLiteral(".res"));
    // The cached setup program cannot start without its archive library.
    copyOver(ctx, failures, r.SetupFolder + QLatin1String(kArchiveLibraryName), cache + QLatin1String(kArchiveLibraryName));
    copyOver(ctx, failures, r.SetupFolder + QStringLiteral("setup.bmp"), cache + QStringLiteral("setup.bmp"));
    try {
        ctx.services().WriteInstanceDataFile(ctx, tarn::paths::toNative(cache + r.SetupBaseName + QStringLiteral(".dat")),
                                             false, true);
    } catch (const ScriptError& e) {
        noteFailure(ctx, failures, QStringLiteral("Cannot keep the instance data in the engine cache"), e.message());
    }
    writeCacheLines(ctx, failures, cache + r.SetupBaseName + QStringLiteral(".par"), ctx.commandRecords, recordsAccess(ctx));
    const QString language = ctx.ScriptVariables.GetExpandedVariable(QStringLiteral("LANGUAGE"));
    if (!language.isEmpty())
        writeCacheLines(ctx, failures, cache + r.SetupBaseName + QStringLiteral(".lan"), {language});
    else
        removeCacheFile(ctx, failures, cache + r.SetupBaseName + QStringLiteral(".lan"));
    ctx.writeInstanceDataAnew = true;
    ctx.engineCacheRemoved = false;

    registerProduct(ctx, cache, programName);
    writeCacheLines(ctx, failures, cache + QStringLiteral("instance.dat"),
                    {productCode, variableText(ctx, "REVISIONCODE"), variableText(ctx, "TITLE")});
    return failures;
}

} // namespace tarn::setup
