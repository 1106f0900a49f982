#include "setup/installer/engine_cache_step.h"

#include "platform/files/whole_file.h"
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

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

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

// A copy only its owner may read, from its first byte on (made anew, never through a
// link at the target's name).
bool copyForOwner(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QFile out;
    if (!tarn::files::CreateNewFile(out, target, 0600))
        return false;
    bool copied = true;
    while (copied && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        copied = !chunk.isEmpty() && out.write(chunk) == chunk.size();
    }
    copied = copied && out.flush();
    out.close();
    if (!copied)
        QFile::remove(target);
    return copied;
}

// Copies over an existing file; a missing source copies nothing. A file holding
// secrets is copied for its owner alone.
void copyOver(const QString& sourceWindows, const QString& targetWindows,
              tarn::files::FileAccess access = tarn::files::FileAccess::Usual)
{
    const QString source = tarn::paths::toNative(sourceWindows);
    if (!QFileInfo(source).isFile())
        return;
    const QString target = tarn::paths::toNative(targetWindows);
    QFile::remove(target);
    if (access == tarn::files::FileAccess::OwnerOnly)
        copyForOwner(source, target);
    else
        QFile::copy(source, target);
}

// Lines in the scripts' code page ended by CR LF, written whole or not at all. A
// text the code page cannot hold is kept out rather than written damaged.
void writeCacheLines(EngineContext& ctx, const QString& targetWindows, const QStringList& lines,
                     tarn::files::FileAccess access = tarn::files::FileAccess::Usual)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    const std::optional<QByteArray> bytes = tarn::text::EncodeAnsiText(text);
    QString error = QStringLiteral("a text the code page cannot hold");
    if (!bytes || !tarn::files::WriteWholeFile(tarn::paths::toNative(targetWindows), *bytes, &error, access))
        ctx.services().WriteTraceLog(QStringLiteral("Cannot write ") + targetWindows + QStringLiteral(": ") + error);
}

// Removes the cache folder; one that cannot go now (a program in it is still running)
// is moved aside to the first free "~<n>" name beside it and deleted at the next start.
void removeCacheFolder(EngineContext& ctx, const QString& cache)
{
    const QString native = tarn::paths::toNative(cache);
    if (QDir(native).removeRecursively() || !QFileInfo::exists(native))
        return;
    const QString parent = cache.left(cache.lastIndexOf(QLatin1Char('\\'), -2) + 1);
    for (int n = 0; n < 10000; ++n) {
        const QString aside = parent + QLatin1Char('~') + QString::number(n);
        const QString asideNative = tarn::paths::toNative(aside);
        if (QFileInfo::exists(asideNative))
            continue;
        if (!QDir().rename(native, asideNative))
            return;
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
    const QString source = tarn::paths::toNative(cachedPackageSource(ctx));
    if (!QFileInfo(source).isFile())
        return nullptr; // nothing to keep, as UpdateEngineCache finds too
    // The folder above the cache: the same file system, and no trace in the cache
    // itself of a run that fails.
    QString above = cache;
    above.chop(1);
    above = above.left(above.lastIndexOf(QLatin1Char('\\')) + 1);
    return PendingCachePackage::Start(source, tarn::paths::toNative(above),
                                      recordsAccess(ctx) == tarn::files::FileAccess::OwnerOnly,
                                      [&ctx](const QString& line) { ctx.services().WriteTraceLog(line); });
}

void UpdateEngineCache(EngineContext& ctx, bool install, bool remove, PendingCachePackage* package)
{
    const QString cache = EngineCacheFolder(ctx);
    if (cache.isEmpty())
        return;
    const QString cacheNative = tarn::paths::toNative(cache);
    const bool advertise = !install && !remove;
    if (advertise)
        QDir().mkpath(cacheNative + QStringLiteral("/__ad"));
    else
        QDir().rmdir(cacheNative + QStringLiteral("/__ad"));

    const QString productCode = variableText(ctx, "PRODUCTCODE");
    if (!keepsPackage(install, remove)) {
        if (ctx.lists.cacheMode == 2 && !productCode.isEmpty())
            QFile::remove(tarn::paths::toNative(cache + productCode));
        removeCacheFolder(ctx, cache);
        ctx.engineCacheRemoved = true;
        unregisterProduct(ctx);
        return;
    }

    QDir().mkpath(cacheNative);
    if (ctx.lists.cacheMode == 2 && !productCode.isEmpty()) {
        QFile marker(tarn::paths::toNative(cache + productCode));
        marker.open(QIODevice::WriteOnly); // the source marker: an empty file
    }
    const RunState& r = ctx.run;
    const QString programName = r.ExeFile.mid(r.ExeFile.lastIndexOf(QLatin1Char('\\')) + 1);
    copyOver(r.ExeFile, cache + programName);
    const QString packageName = r.SetupBaseName + QStringLiteral(".msi");
    QString why;
    if (!package || !package->Place(cacheNative, packageName, &why)) {
        if (package)
            ctx.services().WriteTraceLog(QStringLiteral("The package copy made during the installation cannot be kept (")
                                         + why + QStringLiteral("): it is copied again"));
        copyOver(cachedPackageSource(ctx), cache + packageName, recordsAccess(ctx));
    }
    copyOver(r.SetupFolder + r.SetupBaseName + QStringLiteral(".res"), cache + r.SetupBaseName + QStringLiteral(".res"));
    // The cached setup program cannot start without its archive library.
    copyOver(r.SetupFolder + QLatin1String(kArchiveLibraryName), cache + QLatin1String(kArchiveLibraryName));
    copyOver(r.SetupFolder + QStringLiteral("setup.bmp"), cache + QStringLiteral("setup.bmp"));
    try {
        ctx.services().WriteInstanceDataFile(ctx, tarn::paths::toNative(cache + r.SetupBaseName + QStringLiteral(".dat")),
                                             false, true);
    } catch (const ScriptError& e) {
        ctx.services().WriteTraceLog(e.message());
    }
    writeCacheLines(ctx, cache + r.SetupBaseName + QStringLiteral(".par"), ctx.commandRecords, recordsAccess(ctx));
    const QString language = ctx.ScriptVariables.GetExpandedVariable(QStringLiteral("LANGUAGE"));
    if (!language.isEmpty())
        writeCacheLines(ctx, cache + r.SetupBaseName + QStringLiteral(".lan"), {language});
    else
        QFile::remove(tarn::paths::toNative(cache + r.SetupBaseName + QStringLiteral(".lan")));
    ctx.writeInstanceDataAnew = true;
    ctx.engineCacheRemoved = false;

    registerProduct(ctx, cache, programName);
    writeCacheLines(ctx, cache + QStringLiteral("instance.dat"),
                    {productCode, variableText(ctx, "REVISIONCODE"), variableText(ctx, "TITLE")});
}

} // namespace tarn::setup
