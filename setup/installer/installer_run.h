// One run of the installer for "Apply Changes": the package edits, the installer
// variable file, the properties of the run, the installer on a worker thread with the
// progress handler, and its result turned into the command's result and failure text.
#pragma once

#include "setup/installer/database_edits.h"
#include "setup/installer/progress_handler.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tarn::setup {

struct EngineContext;

struct InstallerBackEnd {
    InstallerProgressHandler handler;
    NewInstanceState instance;
    // The folder of the setup registered by an earlier installation (Windows form,
    // trailing backslash); found again by each "Apply Changes" and "Apply Patch".
    QString sourcesFolder;
    // The folder (Windows form, trailing backslash) that holds the products' engine
    // caches; the program sets it, and without it "Apply Changes" keeps no cache.
    std::function<QString(bool allUsers)> engineCacheRoot;
};

InstallerBackEnd& BackEndOf(EngineContext& ctx);

struct InstallerRunRequest {
    bool patch = false;        // "Apply Patch": the package is the .msp of the installed product
    QString packagePath;       // Windows path of the .msi or .msp
    QStringList propertyPairs; // the command record list: name, value, ...
    QString productCode;
    bool install = true;
    bool advertise = false;
    QString targetFolder;      // expanded TARGETDIR
    // Runs once the package edits are done, just before the installer starts.
    std::function<void()> beforeInstaller;
};

// 1 success, 2 success with a restart needed, -1 failure, 0 cancelled; *resultText
// the failure text. A patch run takes its sources from InstallerBackEnd::sourcesFolder.
int ApplyInstallerChanges(EngineContext& ctx, const InstallerRunRequest& request, QString* resultText);

// The system's text for an installer result code, without its final full stop.
QString InstallerResultText(unsigned code);

// False with the advertise flag; else whether an earlier run left the product only
// advertised (the "__ad" folder in its engine cache).
bool WasAdvertisedOnly(EngineContext& ctx, bool advertise);

} // namespace tarn::setup
