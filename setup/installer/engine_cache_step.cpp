#include "setup/installer/engine_cache_step.h"

#include "platform/paths/paths.h"
#include "platform/registry/registry.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/script_variables.h"
#include "setup/installer/installer_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace tarn::setup {

namespace {

using tarn::registry::Root;
using tarn::registry::Value;

const QString kUninstallKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");
const QString kIdentityKey = QStringLiteral("SOFTWARE\\Halvern\\Kestrel\\Ident.Cache\\");

// Copies over an existing file; a missing source copies nothing.
void copyOver(const QString& sourceWindows, const QString& targetWindows)
{
    const QString source = tarn::paths::toNative(sourceWindows);
    if (!QFileInfo(source).isFile())
        return;
    const QString target = tarn::paths::toNative(targetWindows);
    QFile::remove(target);
    QFile::copy(source, target);
}

} // namespace

void UpdateEngineCache(EngineContext& ctx, bool install, bool remove)
{
    InstallerBackEnd& backEnd = BackEndOf(ctx);
    if (!backEnd.engineCacheRoot)
        return;
    ScriptVariables& vars = ctx.ScriptVariables;
    auto variable = [&](const char* name) {
        const QString n = QString::fromLatin1(name);
        return vars.VariableExists(n) ? vars.GetVariableValue(n) : QString();
    };
    const bool allUsers = ScriptTextToBool(variable("ALLUSERS"));
    const QString revision = variable("REVISIONCODE");
    const QString productCode = variable("PRODUCTCODE");
    const QString title = variable("TITLE");
    // The revision code names the cache folder, which a removal deletes whole: only a
    // code in braces may name it, never a path.
    static const QRegularExpression guid(QStringLiteral("^\\{[0-9A-Fa-f-]{36}\\}$"));
    if (!guid.match(revision).hasMatch())
        return;
    const QString cache = backEnd.engineCacheRoot(allUsers) + revision + QLatin1Char('\\');
    const QString cacheNative = tarn::paths::toNative(cache);
    const bool advertise = !install && !remove;
    if (advertise)
        QDir().mkpath(cacheNative + QStringLiteral("/__ad"));
    else
        QDir().rmdir(cacheNative + QStringLiteral("/__ad"));

    tarn::registry::Registry reg;
    if (!install && remove) {
        QDir(cacheNative).removeRecursively();
        ctx.engineCacheRemoved = true;
        for (Root root : {Root::LocalMachine, Root::CurrentUser}) {
            if (!title.isEmpty())
                reg.deleteTree(root, kUninstallKey + title);
            reg.deleteTree(root, kUninstallKey + productCode);
            reg.deleteTree(root, kIdentityKey + productCode);
        }
        return;
    }

    QDir().mkpath(cacheNative);
    const RunState& r = ctx.run;
    const QString programName = r.ExeFile.mid(r.ExeFile.lastIndexOf(QLatin1Char('\\')) + 1);
    copyOver(r.ExeFile, cache + programName);
    const QString package = backEnd.instance.editedPackage.isEmpty()
                                ? r.SetupFolder + r.SetupBaseName + QStringLiteral(".msi")
                                : tarn::paths::toWindows(backEnd.instance.editedPackage);
    copyOver(package, cache + r.SetupBaseName + QStringLiteral(".msi"));
    copyOver(r.SetupFolder + r.SetupBaseName + QStringLiteral(".res"), cache + r.SetupBaseName + QStringLiteral(".res"));
    // The archive library (vaq.lib beside a Windows setup program, libvaq.so here): the
    // cached setup program cannot start without it.
    copyOver(r.SetupFolder + QStringLiteral("libvaq.so"), cache + QStringLiteral("libvaq.so"));
    copyOver(r.SetupFolder + QStringLiteral("setup.bmp"), cache + QStringLiteral("setup.bmp"));
    ctx.writeInstanceDataAnew = true;
    ctx.engineCacheRemoved = false;

    const Root root = allUsers ? Root::LocalMachine : Root::CurrentUser;
    reg.setValue(root, kUninstallKey + productCode, QStringLiteral("UninstallString"),
                 Value::fromString(cache + r.SetupBaseName + QStringLiteral(".exe")));
    if (!title.isEmpty()) {
        const QString key = kUninstallKey + title;
        reg.setValue(root, key, QStringLiteral("DisplayIcon"), Value::fromString(cache + programName));
        reg.setValue(root, key, QStringLiteral("DisplayName"), Value::fromString(title));
        reg.setValue(root, key, QStringLiteral("UninstallString"),
                     Value::fromString(QStringLiteral("\"%1%2\" REMOVE=TRUE MODIFY=FALSE").arg(cache, programName)));
        reg.setValue(root, key, QStringLiteral("ModifyPath"), Value::fromString(cache + programName));
        reg.setValue(root, key, QStringLiteral("InstallLocation"),
                     Value::fromString(vars.ExpandPath(variable("TARGETDIR"))));
    }
    reg.setValue(root, kIdentityKey + productCode, QString(), Value::fromString(cache));
    QFile instance(cacheNative + QStringLiteral("/instance.dat"));
    if (instance.open(QIODevice::WriteOnly | QIODevice::Truncate))
        instance.write((productCode + QStringLiteral("\r\n") + revision + QStringLiteral("\r\n") + title
                        + QStringLiteral("\r\n"))
                           .toUtf8());
}

} // namespace tarn::setup
