// The state of one run of the installer. install_session.cpp runs the package's sequence;
// each family of standard actions is carried out in a file of its own: the files
// (session_files.cpp), registry values (session_registry.cpp), shortcuts and their desktop
// export (session_shortcuts.cpp), the product's record (session_registration.cpp) and the
// removal of what the run no longer installs (session_removal.cpp); the sequence's rows
// that decide what the run does (session_sequence.cpp), the properties and folders, the
// components chosen and the refusals before anything is done have theirs.
#pragma once

#include "platform/installer/action_sequence.h"
#include "platform/installer/cabinet.h"
#include "platform/installer/desktop_entry.h"
#include "platform/installer/file_replacement.h"
#include "platform/installer/install_condition.h"
#include "platform/installer/install_journal.h"
#include "platform/installer/install_session.h"
#include "platform/installer/launch_checks.h"
#include "platform/installer/msi_database.h"
#include "platform/installer/package_model.h"
#include "platform/installer/product_store.h"
#include "platform/installer/row_context.h"
#include "platform/installer/self_reg_rows.h"
#include "platform/registry/registry.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>

namespace tarn::installer {

// What placing or taking away one file counts on the bar, in the bytes unpacked that it
// stands beside: a small file's placement takes about as long as unpacking a few KiB,
// so a package of many small files moves its bar as its files are placed, and one of a
// few large files as they are unpacked.
inline constexpr qint64 FileTicks = 4096;

// The native paths of a product's recorded files ("component<TAB>Windows path").
QStringList recordedNativePaths(const QStringList& records);
// The same for the recorded files that may lie in one of the desktop's export folders
// (MayLieInDesktopExportFolder()): those that a RecordedDesktopData looks at, without
// converting the paths of all the others. `each`
// (when given) is told after each record, and the walk stops when it answers false.
QStringList recordedExportPaths(const QStringList& records, const std::function<bool()>& each = {});

class InstallSession {
public:
    // nested: the run removes a product that a major upgrade replaces, inside the
    // upgrade's own run and journal, which commits or rolls back both.
    InstallSession(const QString& packagePath, const PropertyList& given, bool patch, const Messenger& send,
                   registry::Registry& reg, InstallJournal& journal, QStringList& unregistered, bool nested)
        : packagePath_(packagePath), given_(given), send_(send), reg_(reg), journal_(journal),
          unregistered_(unregistered), patch_(patch), nested_(nested)
    {
    }

    unsigned run();

private:
    // Sends a message; false once the user has cancelled.
    bool tell(unsigned type, const QString& text)
    {
        if (send_(type, text) == IdCancel)
            cancelled_ = true;
        return !cancelled_;
    }
    bool actionStart(const QString& action, const QString& description)
    {
        return tell(message::ActionStart, QStringLiteral("Action %1: %2. %3")
                                              .arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                                                   action, description));
    }
    bool tick(qint64 ticks)
    {
        return tell(message::Progress, QStringLiteral("1: 2 2: %1 ").arg(ticks));
    }
    // A repair, change or removal walks the product's record of what it installed
    // (tens of thousands of files for some products) before its own work: the bar
    // goes through that walk first, one step for each record, then starts again for
    // the work itself.
    bool startPreparation(qint64 records);
    // One record more walked; false once the user has cancelled.
    bool prepared();
    unsigned fail(const QString& text)
    {
        tell(message::Error, text);
        undo();
        return result::InstallFailure;
    }
    unsigned cancel()
    {
        undo();
        return result::UserExit;
    }
    // Rolls the run back; the libraries it unregistered register again once their files
    // are back.
    void undo()
    {
        keptPackage_.reset();
        if (nested_)
            return; // the run that started this one undoes both
        for (const QString& left : journal_.rollback())
            tell(message::Info, left);
        undoSelfRegistrations(unregistered_, false);
        unregistered_.clear();
    }

    bool prepareProperties();
    bool refuseForeignActions(QString* error) const;
    // The rows of the sequence that decide what the run does, in number order, before
    // anything changes (session_sequence.cpp).
    bool runSequenceRows(Database& db, QString* error);
    void fillInstalledStates();
    bool chooseFeaturesAndComponents(Database& db, QString* error);
    std::optional<QString> refusalOfSkippedActions(Database& db, bool removing) const;
    void resolveFolders();
    QString folderPath(const QString& key) const { return folders_.value(key); }
    QString format(const QString& text) const;
    bool chooseComponents(QString* error);
    bool refuseTargetsOutsideRoot(QString* error) const;
    bool refuseUnreachableRecord(QString* error);
    std::optional<QString> refusalOfRowPaths();
    // An advertised shortcut's Target names one of the package's features; any other
    // Target is a path (formatted, as "[INSTALLDIR]tool.exe" or "C:\\Tools\\tool.exe").
    bool isAdvertised(const ShortcutRow& s) const { return model_.feature(s.target) != nullptr; }
    // What an advertised shortcut starts: its component's key file (Windows path; empty
    // when the component has none).
    QString advertisedProgram(const ShortcutRow& s) const
    {
        const ComponentRow* c = model_.component(s.component);
        return c && model_.keyFile(*c) ? format(QStringLiteral("[#%1]").arg(c->keyPath)) : QString();
    }
    QString localPackage() const;
    bool startKeepingPackage();
    bool extractFiles(Database& db, QString* error);
    std::optional<registry::Root> rootOf(int root) const;
    registry::Value registryValue(const QString& raw) const;

    // Whether the package's sequence lets the action run, its condition read at its row
    // (runSequenceRows); an action the sequence does not list runs.
    bool actionConditionHolds(const QString& action) const { return conditionHolds_.value(action, true); }

    bool removeReplacedProducts();
    // What the run takes away of the components it no longer installs, each at its
    // place in the sequence: their registry values, their files, then the folders left
    // empty.
    bool removeUnchosenValues();
    bool removeUnchosenFiles();
    bool removeUnchosenFolders();
    bool runActions(RowContext& rows, bool removing);
    // The row families beside the files (file_rows.h and the like) run with this.
    RowContext rowContext()
    {
        return RowContext{*db_, model_, props_, [this](const QString& text) { return format(text); },
                          components_, removed_, journal_, reg_, files_, folderList_, values_, folders_, searched_};
    }
    bool installFiles();
    bool writeRegistry();
    bool createShortcuts();
    bool exportToDesktop(const ShortcutRow& shortcut, const QString& entryPath, DesktopEntry desktop, mode_t umask);
    bool registerProduct();
    void openToEveryAccount();
    QStringList keptProperties() const;
    bool unregisterProduct();

    QString packagePath_;
    PropertyList given_;
    const Messenger& send_;
    registry::Registry& reg_;
    InstallJournal& journal_;
    QStringList& unregistered_; // libraries unregistered by this run and the removals it runs
    PackageModel model_;
    QMap<QString, QString> props_;
    QMap<QString, QString> folders_; // directory key -> Windows path with a trailing backslash
    QMap<QString, QString> unresolved_; // the properties before the first pass over the folders
    QSet<QString> chosenFolders_; // folders an action or a search set since that pass
    QSet<QString> searched_; // properties set only when a search or an upgrade row finds something
    std::optional<InstalledProduct> before_;
    // The native paths of before_'s files that the run takes away, as the check before
    // any change found them (null for the files it keeps), so that the removal does not
    // convert them again: until RemoveFiles the run only takes names away, which leaves
    // every other name's conversion as it was.
    QStringList beforeFilesNative_;
    QStringList features_;
    QSet<QString> components_;
    QSet<QString> removed_; // installed before, removed by this run
    InstallStates states_; // the features' and components' states, as conditions read them
    QHash<QString, bool> conditionHolds_; // action -> its condition, read at its row
    RelatedProducts related_;
    Database* db_ = nullptr; // the package, open for the whole run
    QString unpacked_; // native: the package's files, unpacked in the journal's folder
    UnpackedFiles unpackedInMemory_; // or those of cabinets of small files only, by name
    std::unique_ptr<PendingCopy> keptPackage_; // being copied while the files are unpacked
    // What the product holds after the run; paths in their Windows form, so that the
    // product follows its machine root when that is moved or copied.
    QStringList files_, folderList_, values_;
    // The desktop entries the run exported that declare no file types (Windows paths).
    QSet<QString> exportsInNoDatabase_;
    std::optional<FileReplacement> replacement_; // the files placed or kept, once InstallFiles ran
    ReinstallMode mode_;
    QString missing_;
    qint64 filesTotal_ = 0; // the bytes of the files to install: their share of the progress
    qint64 preparationTotal_ = 0, preparationDone_ = 0, preparationTold_ = 0; // records
    bool patch_ = false;
    bool nested_ = false;
    bool advertise_ = false; // registers the product and its features, installs nothing
    bool cancelled_ = false;
    bool restart_ = false;
};

} // namespace tarn::installer
