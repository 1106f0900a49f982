#include "platform/installer/install_session.h"

#include "platform/files/new_file_mode.h"
#include "platform/installer/action_sequence.h"
#include "platform/installer/desktop_caches.h"
#include "platform/installer/desktop_export.h"
#include "platform/installer/environment_rows.h"
#include "platform/installer/file_rows.h"
#include "platform/installer/file_type_rows.h"
#include "platform/installer/ini_rows.h"
#include "platform/installer/install_session_state.h"
#include "platform/installer/package_conditions.h"
#include "platform/installer/refused_tables.h"
#include "platform/paths/account_part.h"
#include "platform/paths/run_folders.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace tarn::installer {

using registry::Root;

namespace {

// The properties an AppSearch or Upgrade row sets only when it finds something.
QSet<QString> propertiesOfSearches(Database& db)
{
    QSet<QString> names;
    for (const auto& [table, column] : {std::pair{"AppSearch", "Property"}, std::pair{"Upgrade", "ActionProperty"}})
        if (db.tableExists(QString::fromLatin1(table)))
            for (const Record& r : db.select(QStringLiteral("SELECT `%1` FROM `%2`")
                                                 .arg(QString::fromLatin1(column), QString::fromLatin1(table))))
                names.insert(r.text(1));
    return names;
}

} // namespace

// The actions that change the machine, each at its place in the package's sequence
// (action_sequence.h). An action whose table the package lacks, or that has nothing to
// do in this run, is not started.
bool InstallSession::runActions(RowContext& rows, bool removing)
{
    const bool advertised = before_ && before_->state == state::Advertised; // nothing of it was installed
    const bool placing = !removing && !advertise_;
    const auto has = [this](const char* table) { return db_->tableExists(QString::fromLatin1(table)); };
    const bool ini = has("IniFile") || has("RemoveIniFile");
    struct Step {
        QString action, description;
        bool runs;
        std::function<bool()> run;
    };
    const QVector<Step> steps = {
        {QStringLiteral("SelfUnregModules"), QStringLiteral("Unregistering modules"),
         !advertise_ && !advertised && has("SelfReg"), [&] { return unregisterSelfRegRows(rows, unregistered_, &missing_); }},
        {QStringLiteral("RemoveRegistryValues"), QStringLiteral("Removing system registry values"), bool(before_),
         [&] { return removeUnchosenValues(); }},
        {QStringLiteral("RemoveIniValues"), QStringLiteral("Removing INI files entries"), !advertise_ && ini,
         [&] { return iniFileRows(rows, IniPhase::Remove, &missing_); }},
        {QStringLiteral("RemoveEnvironmentStrings"), QStringLiteral("Updating environment strings"),
         !advertise_ && has("Environment"), [&] { return environmentRows(rows, EnvironmentPhase::Remove); }},
        {QStringLiteral("RemoveFiles"), QStringLiteral("Removing files"), before_ || (!advertise_ && has("RemoveFile")),
         [&] { return (advertise_ || removeFileRows(rows)) && removeUnchosenFiles(); }},
        {QStringLiteral("RemoveFolders"), QStringLiteral("Removing folders"), bool(before_),
         [&] { return removeUnchosenFolders(); }},
        {QStringLiteral("CreateFolders"), QStringLiteral("Creating folders"), placing && has("CreateFolder"),
         [&] { return createFolderRows(rows); }},
        {QStringLiteral("MoveFiles"), QStringLiteral("Moving files"), placing && has("MoveFile"),
         [&] { return moveFileRows(rows); }},
        {QStringLiteral("InstallFiles"), QStringLiteral("Copying new files"), placing, [&] { return installFiles(); }},
        {QStringLiteral("DuplicateFiles"), QStringLiteral("Creating duplicate files"), placing && has("DuplicateFile"),
         [&] { return duplicateFileRows(rows); }},
        {QStringLiteral("CreateShortcuts"), QStringLiteral("Creating shortcuts"), placing,
         [&] { return createShortcuts(); }},
        {QStringLiteral("RegisterExtensionInfo"), QStringLiteral("Registering extension servers"),
         placing && has("Extension"), [&] { return fileTypeRows(rows); }},
        {QStringLiteral("WriteRegistryValues"), QStringLiteral("Writing system registry values"), placing,
         [&] { return writeRegistry(); }},
        {QStringLiteral("WriteIniValues"), QStringLiteral("Writing INI files values"), placing && ini,
         [&] { return iniFileRows(rows, IniPhase::Write, &missing_); }},
        {QStringLiteral("WriteEnvironmentStrings"), QStringLiteral("Updating environment strings"),
         placing && has("Environment"), [&] { return environmentRows(rows, EnvironmentPhase::Write); }},
    };
    QStringList names;
    for (const Step& step : steps)
        names.append(step.action);
    for (const QString& action : ActionsInSequence(model_.executeSequence, names)) {
        const Step& step = *std::find_if(steps.begin(), steps.end(), [&](const Step& s) { return s.action == action; });
        if (!step.runs)
            continue;
        if (!actionConditionHolds(action)) {
            // What a removal the package leaves out would have taken away stays, and so
            // stays in the product's record, for a later run to take away.
            if (before_ && action == QLatin1String("RemoveRegistryValues"))
                values_ += before_->registryValues;
            else if (before_ && action == QLatin1String("RemoveFiles"))
                files_ += before_->files;
            else if (before_ && action == QLatin1String("RemoveFolders"))
                folderList_ += before_->folders;
            continue;
        }
        if (!actionStart(action, step.description) || !step.run())
            return false;
    }
    // The product's record lists what the actions above placed, so it is written after
    // them wherever the package puts RegisterProduct; a removal takes it away there too,
    // as the standard action that takes a removed product's information away.
    if (removing)
        return actionStart(QStringLiteral("UnpublishFeatures"), QStringLiteral("Unregistering product"))
               && unregisterProduct();
    return actionStart(QStringLiteral("RegisterProduct"), QStringLiteral("Registering product")) && registerProduct();
}

unsigned InstallSession::run()
{
    for (const QString& note : nested_ ? QStringList() : journal_.recoveryNotes())
        tell(message::Info, note);
    if (!journal_.isReady())
        return fail(journal_.error());
    QString error;
    std::unique_ptr<Database> db = Database::open(packagePath_, Database::Mode::ReadOnly, &error);
    if (!db) {
        tell(message::Error, error);
        return patch_ ? result::PatchPackageOpenFailed : result::PackageOpenFailed;
    }
    // Kept open for the cabinets: opening a package reads its whole allocation table.
    std::optional<PackageModel> model = loadPackage(*db, &error);
    if (!model) {
        tell(message::Error, error);
        return patch_ ? result::PatchPackageOpenFailed : result::PackageOpenFailed;
    }
    model_ = std::move(*model);
    searched_ = propertiesOfSearches(*db);
    if (!refuseForeignActions(&error))
        return fail(error);
    if (std::optional<QString> unreadable = refusalOfUnreadableConditions(*db, model_))
        return fail(*unreadable);
    if (!prepareProperties())
        return fail(QStringLiteral("The installer package has no ProductCode."));
    QChar unknownLetter;
    const std::optional<ReinstallMode> mode =
        ReinstallMode::parse(props_.value(QStringLiteral("REINSTALLMODE")), &unknownLetter);
    if (!mode)
        return fail(QStringLiteral("REINSTALLMODE holds the letter %1, which is none of p, o, e, d, c, a, u, m, s and v.")
                        .arg(unknownLetter));
    mode_ = *mode;
    if (patch_ && (!before_ || before_->state != state::Installed)) {
        tell(message::Error, QStringLiteral("The product %1 that the patch is for is not installed.")
                                 .arg(props_.value(QStringLiteral("ProductCode"))));
        return result::PatchTargetNotFound;
    }
    advertise_ = !patch_ && !before_ && !props_.value(QStringLiteral("ADVERTISE")).isEmpty();
    const bool allUsers = !props_.value(QStringLiteral("ALLUSERS")).isEmpty();
    const files::ModesForAllUsers modes(allUsers);
    if (!tell(message::CommonData, QStringLiteral("1: 0 2: 1033 3: 1252 ")))
        return cancel();
    // A repair or removal finds what the product exported where its records say.
    const bool recordsOwn = before_ && paths::MachineRecordsAreOwn();
    if (before_ && !nested_
        && !startPreparation((recordsOwn ? 2 : 1) * before_->files.size() + before_->folders.size()))
        return cancel();
    std::optional<RecordedDesktopData> recorded;
    if (recordsOwn) {
        recorded.emplace(recordedExportPaths(before_->files, [this] { return prepared(); }));
        if (cancelled_)
            return cancel();
    }
    resolveFolders();
    db_ = db.get();
    if (!runSequenceRows(*db, &error))
        return fail(error);
    resolveFolders();
    const bool removing = components_.isEmpty();
    if (removing && !before_)
        return result::Success; // nothing installed, nothing to install
    if (!removing && !related_.newer.isEmpty())
        return fail(related_.newer);
    if (std::optional<QString> refusal = refusalOfSkippedActions(*db, removing))
        return fail(*refusal);
    if (!removing && !refuseTargetsOutsideRoot(&error))
        return fail(error);
    if (before_ && !refuseUnreachableRecord(&error))
        return cancelled_ ? cancel() : fail(error);
    if (std::optional<QString> refusal = advertise_ ? std::nullopt : refusalOfRowPaths())
        return fail(*refusal);
    if (!removing && !advertise_)
        if (std::optional<QString> refusal = refusalOfTables(*db, model_, components_))
            return fail(*refusal);
    if (!removing && !advertise_ && !patch_ && !removeReplacedProducts())
        return cancelled_ ? cancel() : fail(missing_.isEmpty() ? journal_.error() : missing_);

    // The bar goes with the bytes of the files unpacked, then with each file placed, and
    // with each file a removal or change takes away (FileTicks each); one step for each
    // registry row written.
    filesTotal_ = 0;
    qint64 total = 0;
    for (const FileRow& f : model_.files)
        if (components_.contains(f.component) && !advertise_) { // advertising places no file
            filesTotal_ += f.size;
            total += FileTicks;
        }
    total += filesTotal_;
    for (const QString& entry : before_ ? before_->files : QStringList())
        if (!components_.contains(entry.section(QLatin1Char('\t'), 0, 0)))
            total += FileTicks;
    // The files a run replaces or takes away are kept for the roll-back and deleted
    // once the run is kept, which takes as long as taking them away: the bar moves
    // through that too, rather than standing full while it goes on.
    const qint64 deletionShare = before_ ? FileTicks * before_->files.size() : 0;
    total += deletionShare;
    for (const RegistryRow& r : model_.registry)
        if (components_.contains(r.component))
            ++total;
    if (!tell(message::Progress, QStringLiteral("1: 0 2: %1 3: 0 4: 1 ").arg(total)))
        return cancel();
    if (!removing && !startKeepingPackage())
        return fail(journal_.error());
    if (!removing && !advertise_ && !extractFiles(*db, &error))
        return fail(error);
    RowContext rows = rowContext();
    const bool done = runActions(rows, removing);
    if (cancelled_)
        return cancel();
    if (!done)
        return fail(!missing_.isEmpty()            ? missing_
                    : journal_.error().isEmpty() ? QStringLiteral("The installation failed.")
                                                 : journal_.error());
    if (nested_)
        return result::Success; // kept or undone with the run that replaces the product
    // The last chance to cancel: after it the run is kept.
    if (!actionStart(QStringLiteral("InstallFinalize"), QString()))
        return cancel();
    // The desktop's databases follow the files the run exported or took away.
    QStringList notes;
    const QStringList stale = RefreshDesktopCaches(journal_.exportFolders(exportsInNoDatabase_), notes);
    for (const QString& note : notes)
        tell(message::Info, note);
    if (!stale.isEmpty())
        return fail(stale.join(QLatin1Char('\n')));
    if (!removing && !advertise_ && actionConditionHolds(QStringLiteral("SelfRegModules"))) {
        QStringList registered;
        if (!registerSelfRegRows(rows, registered, &error)) {
            undoSelfRegistrations(registered, true);
            return fail(error);
        }
    }
    QStringList gone = related_.replaced;
    if (removing)
        gone.append(props_.value(QStringLiteral("ProductCode")));
    for (const QString& code : gone) {
        reg_.deleteTree(Root::LocalMachine, productKeyPath(code));
        reg_.deleteTree(Root::LocalMachine, uninstallKeyPath(code));
    }
    qint64 deletionTold = 0;
    const QString left = journal_.commit([&](qint64 done, qint64 all) {
        const qint64 now = deletionShare * done / all;
        if (now > deletionTold)
            tick(now - deletionTold);
        deletionTold = std::max(now, deletionTold);
    });
    if (!left.isEmpty())
        tell(message::Info, left);
    if (deletionShare > deletionTold)
        tick(deletionShare - deletionTold);
    if (allUsers && !removing && !advertise_)
        openToEveryAccount();
    const QString reboot = props_.value(QStringLiteral("REBOOT")).toUpper();
    if (reboot.startsWith(QLatin1Char('F')))
        restart_ = true;
    return restart_ ? result::RestartRequired : result::Success;
}

bool InstallSession::startPreparation(qint64 records)
{
    preparationTotal_ = records;
    preparationDone_ = preparationTold_ = 0;
    return tell(message::Progress, QStringLiteral("1: 0 2: %1 3: 0 4: 1 ").arg(records));
}

bool InstallSession::prepared()
{
    // In about a hundred steps, so that a large product's walk tells no more than a
    // small one's.
    ++preparationDone_;
    if (preparationTotal_ <= 0 || nested_)
        return !cancelled_;
    const qint64 now = std::min(preparationDone_, preparationTotal_);
    if (now - preparationTold_ < std::max<qint64>(1, preparationTotal_ / 100) && now < preparationTotal_)
        return !cancelled_;
    const qint64 step = now - preparationTold_;
    preparationTold_ = now;
    return step <= 0 ? !cancelled_ : tick(step);
}

unsigned runInstallSession(const QString& packagePath, const PropertyList& properties, bool patch,
                           const Messenger& send)
{
    // First made and last gone: every step of the run, its journal and roll-back too,
    // reaches its files through the folders the run holds.
    paths::RunFolders folders;
    registry::Registry reg;
    InstallJournal journal(reg);
    QStringList unregistered;
    InstallSession session(packagePath, properties, patch, send, reg, journal, unregistered, false);
    return session.run();
}

} // namespace tarn::installer
