// Our stand-in for the system installer: installs, repairs and removes real installer
// packages inside the machine root, keeps each product's state and uninstall
// information in the registry, and reports to an external user-interface handler with
// the installer's own message records. The uninstall entry names no program: there is
// no installer program here, and the setup that ran the installation writes its own.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

namespace tarn::installer {

// Result codes of an installation.
namespace result {
constexpr unsigned Success = 0;
constexpr unsigned UnknownProduct = 1605;
constexpr unsigned UserExit = 1602;
constexpr unsigned InstallFailure = 1603;
constexpr unsigned PackageOpenFailed = 1619;
constexpr unsigned PatchPackageOpenFailed = 1635;
constexpr unsigned PatchTargetNotFound = 1642;
constexpr unsigned RestartInitiated = 1641;
constexpr unsigned RestartRequired = 3010;
} // namespace result

// States of a product.
namespace state {
constexpr int Unknown = -1;
constexpr int Advertised = 1;
constexpr int Absent = 2;
constexpr int Installed = 5;
} // namespace state

// Message kinds: the top byte of a message type; the low bytes carry box style flags.
namespace message {
constexpr unsigned FatalExit = 0x00000000;
constexpr unsigned Error = 0x01000000;
constexpr unsigned Warning = 0x02000000;
constexpr unsigned User = 0x03000000;
constexpr unsigned Info = 0x04000000;
constexpr unsigned FilesInUse = 0x05000000;
constexpr unsigned ResolveSource = 0x06000000;
constexpr unsigned OutOfDiskSpace = 0x07000000;
constexpr unsigned ActionStart = 0x08000000;
constexpr unsigned ActionData = 0x09000000;
constexpr unsigned Progress = 0x0A000000;
constexpr unsigned CommonData = 0x0B000000;
constexpr unsigned Initialize = 0x0C000000;
constexpr unsigned Terminate = 0x0D000000;
constexpr unsigned ShowDialog = 0x0E000000;
// The bit of a kind in a mask (ActionStart -> 0x100, ...).
constexpr unsigned maskBit(unsigned kind) { return 1u << (kind >> 24); }
} // namespace message

constexpr int IdOk = 1;
constexpr int IdCancel = 2;

// The handler answers each message: a dialog result, or 0 to leave it to the installer.
using UiHandler = std::function<int(unsigned type, const QString& text)>;
using PropertyList = QList<QPair<QString, QString>>;

class Installer {
public:
    // Messages whose kind bit is in `mask` go to the handler.
    void setExternalUi(UiHandler handler, unsigned mask);
    // Appends the run's messages to a log file (native path); an empty path stops it.
    void enableLog(const QString& nativePath);

    // Installs, changes or (REMOVE=ALL) removes the product of the package at
    // `packagePath` (native); ADVERTISE only registers the product and its features,
    // installing nothing (state Advertised), until a later run adds them locally.
    // Properties are handed over as pairs, never parsed from a command line. Returns a
    // result code.
    unsigned installProduct(const QString& packagePath, const PropertyList& properties);
    // Applies a patch package to the installed product it names. A patch package here
    // is an installer database of the same product code (a later build of the
    // product's package): the files, registry values and shortcuts of the product's
    // chosen features are replaced by the patch's, and the patch's package code is
    // added to the product's patches. The product keeps its own package for changes
    // and removal. PatchTargetNotFound when the product is not installed.
    unsigned applyPatch(const QString& patchPath, const PropertyList& properties);

    // Finishes or rolls back the runs that died (killed, or cut by a power loss) in the
    // machine root, so that no one reads a product a dead run registered but never
    // finished: every run does this first, and so does each query below. Returns what
    // it left and why, for a trace log.
    static QStringList finishInterruptedRuns();
    // state::Installed, Advertised, Absent or Unknown for a product code in braces.
    static int queryProductState(const QString& productCode);
    // "ProductName", "VersionString", "PackageCode", "InstallLocation", "LocalPackage";
    // empty when unknown.
    static QString productInfo(const QString& productCode, const QString& attribute);

private:
    unsigned run(const QString& packagePath, const PropertyList& properties, bool patch);

    UiHandler handler_;
    unsigned mask_ = 0;
    QString logPath_;
};

} // namespace tarn::installer
