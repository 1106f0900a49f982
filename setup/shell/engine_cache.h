// The engine cache of an installed product and the bootstrap step that tells a first
// installation from a maintenance run and loads what the last run kept.
#pragma once

#include "setup/engine/script_variables.h"
#include "setup/shell/component_model.h"
#include "setup/system/system_queries.h"

#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

namespace tarn::setup {

struct EngineContext;

// What the installer back-end knows about products on this machine. Until that
// back-end exists every product reads as not installed.
struct ProductQueries {
    // The installer finishes or rolls back the runs that died (a setup run killed while
    // its installer ran) before it is asked anything; what it left and why.
    std::function<QStringList()> finishInterruptedRuns;
    // The installer reports the product code as installed.
    std::function<bool(const QString& productCode)> isInstalled;
    // The installed product's package code differs from the given revision code.
    std::function<bool(const QString& productCode, const QString& revisionCode)> needsUpgrade;
};

// The folder (Windows form, trailing backslash) under which products keep their
// engine caches: the common application data for all users, else the local (or
// roaming) application data of the user.
QString GetEngineCacheRoot(bool allUsers);
// True when the user's own cache root does not hold this package's instance data.
bool UsesAllUsersCache(const QString& cacheFolderName, const QString& packageBaseName);

// Whether the setup runs with the machine's administrator rights: IsAdministrator of
// the system queries.

// The folder a product goes to by default (Windows form, trailing backslash).
QString DefaultTargetFolder(const QString& title, bool administrator);

// The bootstrap: product identity (an "instance.dat" beside the setup program wins
// over the script's), default target, engine cache, maintenance and upgrade state,
// the instance data of the last run. Raises ScriptError for a damaged instance data
// file.
void RunBootStrap(EngineContext& ctx, ComponentModel& model, const ProductQueries& queries);

// The engine cache's folder and link as last worked out: they change only with ALLUSERS,
// the script's revision code and the program's file, so a run makes them once per scope.
struct EngineCacheTexts {
    bool known = false;
    bool allUsers = false;
    QString revisionCode;
    QString exeFile;
    QString folder;
    QString link;
    // The value stamps of ALLUSERS, UNINSTALLLINK and ENGINECACHE when the last refresh
    // left both variables right; while none has moved (nor the revision code or the
    // program's file), the next refresh has nothing to do. Unset when that refresh could
    // not vouch for them (ALLUSERS naming other variables, a write refused).
    std::optional<std::array<quint64, 3>> settledStamps;
    // Where those three variables stand in the store.
    ScriptVariables::Places<3> places;
};

// Before each command: UNINSTALLLINK and ENGINECACHE from the root ALLUSERS now names
// (a script that changes ALLUSERS moves the cache). Cache mode 3 finds the cache of
// the installed product instead and is left as the bootstrap set it. `last` keeps the
// texts from one command to the next.
void RefreshEngineCacheVariables(EngineContext& ctx, EngineCacheTexts& last);

// A patch run: the installed product's engine cache, found through the uninstall
// string its setup registered (the user's first, then the machine's), gives the
// component selection and sizes (summed into the base size) and the command records.
// Nothing when the product registered none. Raises ScriptError for a damaged instance
// data file.
void LoadInstalledEngineCache(EngineContext& ctx, ComponentModel& model);

// The file the instance data of this run goes to (native), empty when the run has no
// engine cache folder.
QString InstanceDataFile(const EngineContext& ctx);

// After a run: the instance data is written when persisted variables exist.
void KeepInstanceData(EngineContext& ctx, const ComponentModel& model);

inline const QString kPredefinedComponent = QStringLiteral("QOPF-PREDEF-COMPONENT");

} // namespace tarn::setup
