#include "platform/installer/install_session.h"

#include "platform/installer/action_sequence.h"
#include "platform/installer/all_users_access.h"
#include "platform/installer/cabinet.h"
#include "platform/installer/desktop_caches.h"
#include "platform/installer/desktop_entry.h"
#include "platform/installer/desktop_export.h"
#include "platform/installer/environment_rows.h"
#include "platform/installer/feature_conditions.h"
#include "platform/installer/file_rows.h"
#include "platform/installer/file_type_rows.h"
#include "platform/installer/icon_pictures.h"
#include "platform/installer/ini_rows.h"
#include "platform/installer/install_condition.h"
#include "platform/installer/install_journal.h"
#include "platform/installer/launch_checks.h"
#include "platform/installer/msi_database.h"
#include "platform/installer/package_model.h"
#include "platform/installer/product_store.h"
#include "platform/installer/refused_tables.h"
#include "platform/installer/root_boundary.h"
#include "platform/installer/row_context.h"
#include "platform/installer/self_reg_rows.h"
#include "platform/installer/standard_folders.h"
#include "platform/installer/unpack_progress.h"
#include "platform/files/below_folder.h"
#include "platform/files/held_name.h"
#include "platform/files/new_file_mode.h"
#include "platform/paths/account_part.h"
#include "platform/paths/folder_names.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"
#include "platform/registry/registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTime>

#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>

namespace tarn::installer {

namespace {

using registry::Root;
using registry::Value;

// Custom actions that only set a property (51) or a folder (35) are applied; every other
// kind would run code of the package, which this installer does not do.
constexpr int SetPropertyAction = 51;
constexpr int SetDirectoryAction = 35;

// What placing or taking away one file counts on the bar, in the bytes unpacked that it
// stands beside: a small file's placement takes about as long as unpacking a few KiB,
// so a package of many small files moves its bar as its files are placed, and one of a
// few large files as they are unpacked.
constexpr qint64 FileTicks = 4096;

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

QString withBackslash(QString path)
{
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path;
}

// The native paths of a product's recorded files ("component<TAB>Windows path").
QStringList recordedNativePaths(const QStringList& records)
{
    QStringList native;
    for (const QString& entry : records)
        native.append(paths::toNative(entry.section(QLatin1Char('\t'), 1)));
    return native;
}

class Session {
public:
    // nested: the run removes a product that a major upgrade replaces, inside the
    // upgrade's own run and journal, which commits or rolls back both.
    Session(const QString& packagePath, const PropertyList& given, bool patch, const Messenger& send,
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
        journal_.rollback();
        undoSelfRegistrations(unregistered_, false);
        unregistered_.clear();
    }

    bool prepareProperties();
    bool refuseForeignActions(QString* error) const;
    bool applySequenceActions(QString* error);
    void resolveFolders();
    QString folderPath(const QString& key) const { return folders_.value(key); }
    QString format(const QString& text) const;
    bool chooseComponents(QString* error);
    bool refuseTargetsOutsideRoot(QString* error) const;
    bool refuseUnreachableRecord(QString* error) const;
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
    std::optional<Root> rootOf(int root) const;
    Value registryValue(const QString& raw) const;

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
    bool exportToDesktop(const ShortcutRow& shortcut, const QString& entryPath, DesktopEntry desktop);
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
    QSet<QString> searched_; // properties set only when a search or an upgrade row finds something
    std::optional<InstalledProduct> before_;
    QStringList features_;
    QSet<QString> components_;
    QSet<QString> removed_; // installed before, removed by this run
    RelatedProducts related_;
    Database* db_ = nullptr; // the package, open for the whole run
    QString unpacked_; // native: the package's files, unpacked in the journal's folder
    UnpackedFiles unpackedInMemory_; // or those of cabinets of small files only, by name
    std::unique_ptr<PendingCopy> keptPackage_; // being copied while the files are unpacked
    // What the product holds after the run; paths in their Windows form, so that the
    // product follows its machine root when that is moved or copied.
    QStringList files_, folderList_, values_;
    QString missing_;
    qint64 filesTotal_ = 0; // the bytes of the files to install: their share of the progress
    bool patch_ = false;
    bool nested_ = false;
    bool advertise_ = false; // registers the product and its features, installs nothing
    bool cancelled_ = false;
    bool restart_ = false;
};

bool Session::prepareProperties()
{
    props_ = model_.properties;
    props_.insert(QStringLiteral("ROOTDRIVE"), QStringLiteral("C:\\"));
    props_.insert(QStringLiteral("VersionNT"), QStringLiteral("601"));
    props_.insert(QStringLiteral("VersionNT64"), QStringLiteral("601"));
    props_.insert(QStringLiteral("Msix64"), QStringLiteral("601"));
    props_.insert(QStringLiteral("OriginalDatabase"), paths::toWindows(packagePath_));
    for (const auto& [name, value] : given_)
        props_.insert(name, value);
    before_ = readInstalledProduct(reg_, props_.value(QStringLiteral("ProductCode")));
    if (before_)
        props_.insert(QStringLiteral("Installed"), QStringLiteral("1"));
    // A repair, change or removal runs with the properties the product was installed
    // with, unless it gives them anew: the rows conditioned on them stay as they were.
    for (const QString& pair : before_ ? before_->properties : QStringList()) {
        const QString name = pair.section(QLatin1Char('='), 0, 0);
        if (std::none_of(given_.begin(), given_.end(), [&](const auto& p) { return p.first == name; }))
            props_.insert(name, pair.section(QLatin1Char('='), 1));
    }
    return !props_.value(QStringLiteral("ProductCode")).isEmpty();
}

void Session::resolveFolders()
{
    // A later pass starts again from the properties as they stood before the first one,
    // keeping what set-folder actions chose since: the folders below a chosen folder
    // move with it.
    if (folders_.isEmpty()) {
        unresolved_ = props_;
    } else {
        for (auto it = folders_.cbegin(); it != folders_.cend(); ++it) {
            if (props_.value(it.key()) != it.value())
                continue; // an action set this folder
            if (unresolved_.contains(it.key()))
                props_.insert(it.key(), unresolved_.value(it.key()));
            else
                props_.remove(it.key());
        }
        folders_.clear();
    }
    const bool allUsers = !props_.value(QStringLiteral("ALLUSERS")).isEmpty();
    std::function<QString(const QString&, int)> resolve = [&](const QString& key, int depth) -> QString {
        if (folders_.contains(key))
            return folders_.value(key);
        QString path;
        const QString set = props_.value(key);
        const QString standard = StandardFolderPath(key, allUsers);
        if (!set.isEmpty() && depth > 0 && standard.isEmpty())
            path = set; // a folder the caller or a set-folder action chose
        else if (key == QLatin1String("TARGETDIR"))
            path = set.isEmpty() ? props_.value(QStringLiteral("ROOTDRIVE")) : set;
        else if (!standard.isEmpty())
            path = standard;
        else if (!set.isEmpty())
            path = set;
        else if (depth < 64 && model_.directories.contains(key)) {
            const DirectoryRow& row = model_.directories.value(key);
            const QString parent = row.parent.isEmpty() || row.parent == key
                                       ? props_.value(QStringLiteral("ROOTDRIVE"))
                                       : resolve(row.parent, depth + 1);
            path = row.name == QLatin1String(".") ? parent : withBackslash(parent) + row.name;
        }
        path = withBackslash(path);
        folders_.insert(key, path);
        return path;
    };
    for (const QString& key : model_.directories.keys())
        resolve(key, 1);
    for (auto it = folders_.cbegin(); it != folders_.cend(); ++it)
        props_.insert(it.key(), it.value());
    // The standard folders are set whether or not the Directory table names them: rows
    // name them as their folders, and texts format them.
    for (const QString& name : StandardFolderNames())
        if (!folders_.contains(name))
            props_.insert(name, StandardFolderPath(name, allUsers));
}

QString Session::format(const QString& text) const
{
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('[')) {
            out += text[i];
            continue;
        }
        const int end = text.indexOf(QLatin1Char(']'), i + 1);
        if (end < 0) {
            out += text.mid(i);
            break;
        }
        const QString inner = text.mid(i + 1, end - i - 1);
        if (inner.startsWith(QLatin1Char('\\')) && inner.size() == 2)
            out += inner[1];
        else if (inner == QLatin1String("~"))
            out += QChar(0);
        else if (inner.startsWith(QLatin1Char('#')) || inner.startsWith(QLatin1Char('!'))) {
            if (const FileRow* f = model_.file(inner.mid(1)))
                if (const ComponentRow* c = model_.component(f->component))
                    out += folderPath(c->directory) + f->name;
        } else if (inner.startsWith(QLatin1Char('$'))) {
            if (const ComponentRow* c = model_.component(inner.mid(1)))
                out += folderPath(c->directory);
        } else
            out += props_.value(inner);
        i = end;
    }
    return out;
}

// Every sequence of the package is looked at before anything is installed: a custom
// action that only a removal (or an advertisement) runs would otherwise leave a
// product that can never be removed.
bool Session::refuseForeignActions(QString* error) const
{
    for (const QString& action : model_.sequencedActions) {
        if (!model_.customActions.contains(action))
            continue;
        const int kind = model_.customActions.value(action).type & 0x3F;
        if (kind == SetPropertyAction || kind == SetDirectoryAction)
            continue;
        *error = QStringLiteral("The installer package needs the custom action %1, which this installer does not run.")
                     .arg(action);
        return false;
    }
    return true;
}

bool Session::applySequenceActions(QString* error)
{
    for (const ActionRow& a : model_.executeSequence) {
        const std::optional<bool> when = evaluateCondition(a.condition, props_);
        if (a.action == QLatin1String("ScheduleReboot") && when.value_or(false))
            restart_ = true;
        if (!model_.customActions.contains(a.action))
            continue;
        if (when && !*when)
            continue;
        const CustomActionRow& ca = model_.customActions.value(a.action);
        const int kind = ca.type & 0x3F;
        if (kind == SetPropertyAction || kind == SetDirectoryAction) {
            props_.insert(ca.source, format(ca.target));
            continue;
        }
        *error = QStringLiteral("The installer package needs the custom action %1, which this installer does not run.")
                     .arg(a.action);
        return false;
    }
    return true;
}

bool Session::chooseComponents(QString* error)
{
    QStringList all;
    for (const FeatureRow& f : model_.features)
        all.append(f.key);
    const QString remove = props_.value(QStringLiteral("REMOVE"));
    const QString add = props_.value(QStringLiteral("ADDLOCAL"));
    QSet<QString> chosen;
    if (before_) {
        for (const QString& f : before_->features)
            chosen.insert(f);
    } else {
        bool levelOk = false;
        int level = props_.value(QStringLiteral("INSTALLLEVEL")).toInt(&levelOk);
        if (!levelOk)
            level = 1;
        // A feature is chosen by its level when its parent is chosen too.
        for (const FeatureRow& f : model_.features) {
            bool on = true;
            QString key = f.key;
            for (int depth = 0; on && !key.isEmpty() && depth < 64; ++depth) {
                const FeatureRow* row = model_.feature(key);
                on = row && row->level > 0 && row->level <= level;
                key = row ? row->parent : QString();
            }
            if (on)
                chosen.insert(f.key);
        }
        if (!add.isEmpty())
            chosen.clear(); // ADDLOCAL names the features to install
    }
    auto named = [&](const QString& list) {
        if (list.compare(QLatin1String("ALL"), Qt::CaseInsensitive) == 0)
            return all;
        QStringList out;
        for (const QString& f : list.split(QLatin1Char(','), Qt::SkipEmptyParts))
            out.append(f.trimmed());
        return out;
    };
    for (const QString& f : named(add)) {
        if (!model_.feature(f)) {
            *error = QStringLiteral("The installer package has no feature %1.").arg(f);
            return false;
        }
        chosen.insert(f);
    }
    // Removing a feature removes the features below it.
    QMultiHash<QString, QString> below; // feature -> the features whose parent it is
    for (const FeatureRow& f : model_.features)
        below.insert(f.parent, f.key);
    QStringList removed = named(remove);
    QSet<QString> removing(removed.begin(), removed.end());
    for (int i = 0; i < removed.size(); ++i)
        for (auto it = below.constFind(removed[i]); it != below.cend() && it.key() == removed[i]; ++it)
            if (!removing.contains(*it)) {
                removing.insert(*it);
                removed.append(*it);
            }
    for (const QString& f : removed)
        chosen.remove(f);
    for (const QString& f : all)
        if (chosen.contains(f))
            features_.append(f);
    // A reinstall keeps the state the components of an installed feature have, unless
    // a component asks for its condition to be evaluated again (transitive).
    constexpr int TransitiveComponent = 0x40;
    const QSet<QString> featuresBefore = before_ ? QSet<QString>(before_->features.begin(), before_->features.end())
                                                 : QSet<QString>();
    const QSet<QString> componentsBefore =
        before_ ? QSet<QString>(before_->components.begin(), before_->components.end()) : QSet<QString>();
    for (const QString& f : features_) {
        for (const QString& c : model_.featureComponents.values(f)) {
            const ComponentRow* row = model_.component(c);
            if (!row)
                continue;
            if (featuresBefore.contains(f) && !(row->attributes & TransitiveComponent)) {
                if (componentsBefore.contains(c))
                    components_.insert(c);
                continue;
            }
            const std::optional<bool> on = evaluateCondition(row->condition, props_);
            if (!on) {
                *error = QStringLiteral("The condition of component %1 cannot be read: %2").arg(c, row->condition);
                return false;
            }
            if (*on)
                components_.insert(c);
        }
    }
    return true;
}

// Nothing of a package reaches out of the machine root, whatever its folders and
// properties say: every folder, every file and shortcut the run would write, and every
// shortcut's program and working folder are checked before anything is installed. A
// registry key and value name are checked too: a NUL would cut a name short where it
// is stored.
bool Session::refuseTargetsOutsideRoot(QString* error) const
{
    // The topmost folder out of the root is named: the one its property moved, not
    // the folders below it.
    QString outside, why;
    for (auto it = folders_.cbegin(); it != folders_.cend(); ++it) {
        const QString reason = WhyOutsideMachineRoot(it.value());
        if (!reason.isEmpty() && (outside.isEmpty() || it.value().size() < folders_.value(outside).size())) {
            outside = it.key();
            why = reason;
        }
    }
    if (!outside.isEmpty()) {
        *error = QStringLiteral("The installer package's folder %1 is refused: %2.").arg(outside, why);
        return false;
    }
    // Every folder has passed: a file whose folder is not there yet cannot be a link, so
    // only the files of folders that exist are looked at one by one.
    QHash<QString, bool> folderThere;
    const auto inExistingFolder = [&](const QString& directory) {
        auto it = folderThere.find(directory);
        if (it == folderThere.end())
            it = folderThere.insert(directory, paths::IsFolderAt(paths::toNative(folderPath(directory))));
        return *it;
    };
    for (const FileRow& f : model_.files) {
        if (!components_.contains(f.component))
            continue;
        const ComponentRow* c = model_.component(f.component);
        const QString path = (c ? folderPath(c->directory) : QString()) + f.name;
        const QString why = !c                  ? QStringLiteral("its component %1 is missing").arg(f.component)
                            : !IsPlainFileName(f.name) ? QStringLiteral("its name %1 is not a plain file name").arg(f.name)
                            : !inExistingFolder(c->directory) ? QString()
                                                 : WhyOutsideMachineRoot(path);
        if (!why.isEmpty()) {
            *error = QStringLiteral("The installer package's file %1 (%2) is refused: %3.").arg(f.key, path, why);
            return false;
        }
    }
    for (const ShortcutRow& s : model_.shortcuts) {
        if (!components_.contains(s.component))
            continue;
        QString why = WhyOutsideMachineRoot(folderPath(s.directory) + s.name);
        if (why.isEmpty() && !isAdvertised(s))
            why = WhyOutsideMachineRoot(format(s.target));
        else if (why.isEmpty() && advertisedProgram(s).isEmpty())
            why = QStringLiteral("it starts its component %1, which has no key file").arg(s.component);
        if (why.isEmpty() && !s.workingDirectory.isEmpty())
            why = WhyOutsideMachineRoot(format(QLatin1Char('[') + s.workingDirectory + QLatin1Char(']')));
        if (!why.isEmpty()) {
            *error = QStringLiteral("The installer package's shortcut %1 is refused: %2.").arg(s.key, why);
            return false;
        }
    }
    for (const RegistryRow& r : model_.registry) {
        if (!components_.contains(r.component))
            continue;
        const char* part = format(r.path).contains(QChar(0))                  ? "key name"
                           : r.hasName && format(r.name).contains(QChar(0)) ? "value name"
                                                                            : nullptr;
        if (part) {
            *error = QStringLiteral("The installer package's registry row %1 is refused: its %2 holds a NUL character.")
                         .arg(r.key, QString::fromLatin1(part));
            return false;
        }
    }
    return true;
}

// What a repair or removal changes of the product installed before (its files and
// folders) is held to the same rule before anything is done: the root's owner may have
// turned a folder or file of it into a link since.
bool Session::refuseUnreachableRecord(QString* error) const
{
    for (const QString& entry : before_->files + before_->folders) {
        const QString path = entry.contains(QLatin1Char('\t')) ? entry.section(QLatin1Char('\t'), 1) : entry;
        const QString native = paths::toNative(path);
        if (PathBelowMachineRoot(native).isEmpty())
            continue; // exported to the desktop, or on no drive of this machine
        if (const QString why = WhyUnreachableInMachineRoot(native); !why.isEmpty()) {
            *error = QStringLiteral("The installed product's %1 cannot be changed: %2.").arg(path, why);
            return false;
        }
    }
    return true;
}

// The rows beside the files act on folders their properties name, which a caller or a
// script may set to anything: every one that acts in this run, at installation, repair
// and removal alike, is held to the machine root before anything is done.
std::optional<QString> Session::refusalOfRowPaths()
{
    const RowContext rows = rowContext();
    if (std::optional<QString> refusal = refusalOfFileRowPaths(rows))
        return refusal;
    return refusalOfIniRowPaths(rows);
}

// Where the product keeps its package (Windows path): a patch leaves the product's own
// package in place.
QString Session::localPackage() const
{
    if (patch_)
        return before_->localPackage;
    return paths::specialFolderWindows(paths::SpecialFolder::Windows) + QStringLiteral("\\Installer\\")
           + props_.value(QStringLiteral("ProductCode")).toUpper() + QStringLiteral(".msi");
}

// The package is kept, so that the product can be changed or removed without it. Its
// copy starts before the files are unpacked and runs beside them: the two take about
// as long as the slower one alone.
bool Session::startKeepingPackage()
{
    if (patch_)
        return true;
    const QString localNative = paths::toNative(localPackage());
    if (QFileInfo(localNative).absoluteFilePath() == QFileInfo(packagePath_).absoluteFilePath())
        return true; // a reinstall from the kept package itself
    keptPackage_ = journal_.startCopy(packagePath_, localNative);
    return keptPackage_ != nullptr;
}

bool Session::extractFiles(Database& db, QString* error)
{
    // Unpacked inside the run's own folder in the machine root: a run that dies leaves
    // them where the next run's recovery removes them, and installing one is a rename.
    // (A cancel here is seen by the next step, as one during the unpacking is.)
    actionStart(QStringLiteral("UnpackFiles"), QStringLiteral("Unpacking the package's files"));
    // The cabinet library writes, and the progress looks, by name: they are given names
    // that reach the folder the journal holds and the cabinet held open, never a path
    // below the machine root that is looked up again.
    unpacked_ = journal_.makeUnpackFolder();
    if (unpacked_.isEmpty()) {
        *error = journal_.error();
        return false;
    }
    // The files' share of the progress goes with the bytes unpacked, told before each
    // file and every 200 ms from a watching thread while the library unpacks a large one
    // (nothing else tells meanwhile); a cancel given then is seen once the unpacking ends.
    qint64 told = 0;
    std::mutex telling;
    const auto report = [this, &told, &telling](qint64 bytes) {
        const std::lock_guard guard(telling);
        const qint64 now = std::min(bytes, filesTotal_);
        if (now > told && tick(now - told))
            told = now;
    };
    std::optional<UnpackProgress> watch(std::in_place, unpacked_, report, std::chrono::milliseconds(200));
    const BeforeEachFile beforeEachFile = [&watch](const QString& name, qint64 size) { watch->starting(name, size); };
    for (const MediaRow& m : model_.media) {
        if (m.cabinet.isEmpty())
            continue;
        if (m.cabinet.startsWith(QLatin1Char('#'))) {
            std::optional<View> view = db.openView(QStringLiteral("SELECT `Name`, `Data` FROM `_Streams` WHERE `Name` = ?"));
            if (!view || !view->execute(Record::of({m.cabinet.mid(1)})) || !view->fetch()) {
                *error = QStringLiteral("The cabinet %1 is missing from the package").arg(m.cabinet.mid(1));
                return false;
            }
            if (!extractCabinet(*view, 2, unpacked_, error, beforeEachFile, &unpackedInMemory_))
                return false;
            continue;
        }
        // A cabinet beside the package, named without any folder part.
        if (m.cabinet.contains(QLatin1Char('/')) || m.cabinet.contains(QLatin1Char('\\'))) {
            *error = QStringLiteral("The cabinet name %1 is not a plain file name").arg(m.cabinet);
            return false;
        }
        const QString cabinetPath = QFileInfo(packagePath_).dir().filePath(m.cabinet);
        const files::FileHandle cabinet = paths::OpenRegularFileAt(cabinetPath, nullptr);
        if (!cabinet) {
            *error = QStringLiteral("The cabinet %1 is missing beside the package").arg(cabinetPath);
            return false;
        }
        if (!extractCabinetFile(files::HeldName(cabinet.get()), unpacked_, error, beforeEachFile, &unpackedInMemory_))
            return false;
    }
    watch.reset();
    if (filesTotal_ > told)
        tick(filesTotal_ - told);
    return true;
}

std::optional<Root> Session::rootOf(int root) const
{
    switch (root) {
    case -1:
    case 4: // wixl writes HKMU so
        return props_.value(QStringLiteral("ALLUSERS")).isEmpty() ? Root::CurrentUser : Root::LocalMachine;
    case 0:
        return Root::ClassesRoot;
    case 1:
        return Root::CurrentUser;
    case 2:
        return Root::LocalMachine;
    case 3:
        return Root::Users;
    default:
        return std::nullopt;
    }
}

Value Session::registryValue(const QString& raw) const
{
    if (raw.startsWith(QLatin1String("##")))
        return Value::fromString(format(raw.mid(1)));
    if (raw.startsWith(QLatin1String("#x")) || raw.startsWith(QLatin1String("#X")))
        return Value::fromBinary(QByteArray::fromHex(format(raw.mid(2)).toLatin1()));
    if (raw.startsWith(QLatin1String("#%")))
        return Value::fromExpandString(format(raw.mid(2)));
    if (raw.startsWith(QLatin1Char('#')))
        return Value::fromDWord(quint32(format(raw.mid(1)).toLongLong()));
    const QString text = format(raw);
    if (text.contains(QChar(0))) {
        QStringList parts = text.split(QChar(0));
        parts.removeAll(QString());
        return Value::fromMultiString(parts);
    }
    return Value::fromString(text);
}

// A major upgrade removes the older products it replaces (RemoveExistingProducts) before
// it installs, each by its own removal run from its kept package, through this run's
// journal: a cancel or a failure of the upgrade puts them back.
bool Session::removeReplacedProducts()
{
    for (const QString& code : related_.replaced) {
        const std::optional<InstalledProduct> product = readInstalledProduct(reg_, code);
        if (!product)
            continue;
        if (!actionStart(QStringLiteral("RemoveExistingProducts"),
                         QStringLiteral("Removing %1 %2").arg(product->productName, product->version)))
            return false;
        const QString kept = paths::toNative(product->localPackage);
        if (kept.isEmpty() || !paths::IsFileAt(kept)) {
            missing_ = QStringLiteral("The installed product %1 %2, which the installer package replaces, cannot be "
                                      "removed: its kept package is missing.")
                           .arg(product->productName, product->version);
            return false;
        }
        const unsigned removed =
            Session(kept, {{QStringLiteral("REMOVE"), QStringLiteral("ALL")}}, false, send_, reg_, journal_,
                    unregistered_, true)
                .run();
        if (removed == result::UserExit)
            cancelled_ = true;
        if (removed != result::Success) {
            missing_ = QStringLiteral("The installed product %1 %2, which the installer package replaces, could not be "
                                      "removed.")
                           .arg(product->productName, product->version);
            return false;
        }
        // Its removal ran from the kept package itself, which it therefore left.
        if (!journal_.removeFile(kept))
            return false;
    }
    return true;
}

// Files and shortcuts of components the run no longer installs.
bool Session::removeUnchosenFiles()
{
    if (!before_)
        return true;
    for (const QString& entry : before_->files) {
        const QString component = entry.section(QLatin1Char('\t'), 0, 0);
        const QString path = paths::toNative(entry.section(QLatin1Char('\t'), 1));
        if (components_.contains(component)) {
            files_.append(entry);
            continue;
        }
        if (!tell(message::ActionData, QStringLiteral("File: %1").arg(QFileInfo(path).fileName())))
            return false;
        // An empty path is one no drive of this machine holds: nothing here to remove.
        if (!path.isEmpty() && !journal_.removeFile(path))
            return false;
        if (!path.isEmpty() && PathBelowMachineRoot(path).isEmpty())
            for (const QString& twin : DesktopExportTwins(path))
                if ((QFileInfo::exists(twin) || QFileInfo(twin).isSymLink()) && !journal_.removeFile(twin))
                    return false;
        if (!tick(FileTicks))
            return false;
    }
    return true;
}

// Registry values of components the run no longer installs.
bool Session::removeUnchosenValues()
{
    if (!before_)
        return true;
    QList<QPair<Root, QString>> emptied;
    QSet<QString> emptiedKeys; // each key once, however many of its values went
    for (const QString& entry : before_->registryValues) {
        const QStringList parts = entry.split(QLatin1Char('\t'));
        if (parts.size() != 4)
            continue;
        if (components_.contains(parts[0])) {
            values_.append(entry);
            continue;
        }
        const std::optional<Root> root = registry::rootFromName(parts[1]);
        if (!root)
            continue;
        if (!journal_.deleteValue(*root, parts[2], parts[3]))
            return false;
        if (const QString rootAndKey = parts[1] + QLatin1Char('\t') + parts[2]; !emptiedKeys.contains(rootAndKey)) {
            emptiedKeys.insert(rootAndKey);
            emptied.append({*root, parts[2]});
        }
    }
    // Keys left empty go too, up to but not including the first level ("Software");
    // a roll-back writes the values back, which makes the keys again.
    for (const auto& [root, key] : emptied) {
        for (QString k = key; k.count(QLatin1Char('\\')) >= 1; k = k.section(QLatin1Char('\\'), 0, -2)) {
            if (!reg_.keyExists(root, k))
                continue;
            if (!reg_.valueNames(root, k).isEmpty() || !reg_.subKeys(root, k).isEmpty())
                break;
            reg_.deleteKey(root, k);
        }
    }
    return true;
}

// Folders the product made, deepest first, when nothing is left in them.
bool Session::removeUnchosenFolders()
{
    if (!before_)
        return true;
    QStringList folders = before_->folders;
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& f : folders) {
        const QString native = paths::toNative(f);
        if (native.isEmpty())
            continue;
        journal_.removeEmptyFolder(native);
        if (paths::IsFolderAt(native))
            folderList_.append(f);
    }
    return true;
}

bool Session::installFiles()
{
    // A package's files come many to a folder: each folder is converted once, and read
    // once for the names it holds, which gain each name placed in it (as converting
    // every file's path would find them, without reading the folder for each file).
    struct NativeFolder {
        QString path;
        bool belowRoot = false;
    };
    QHash<QString, NativeFolder> nativeFolders;     // by the Windows path
    QHash<QString, paths::FolderNames> folderNames; // by the native path
    const mode_t umask = files::ProcessUmask();     // the same for every file of the run
    for (const FileRow& f : model_.files) {
        if (!components_.contains(f.component))
            continue;
        const ComponentRow* c = model_.component(f.component);
        const QString folder = folderPath(c->directory);
        if (!tell(message::ActionData,
                  QStringLiteral("File: %1, Directory: %2, Size: %3").arg(f.name, folder).arg(f.size)))
            return false;
        auto native = nativeFolders.find(folder);
        if (native == nativeFolders.end()) {
            const QString path = QDir::cleanPath(paths::toNative(folder));
            native = nativeFolders.insert(folder, {path, !PathBelowMachineRoot(path).isEmpty()});
        }
        QStringList made;
        QString name = f.name;
        if (native->belowRoot) {
            auto names = folderNames.find(native->path);
            if (names == folderNames.end()) {
                made = missingFolders(native->path);
                const files::FileHandle there =
                    made.isEmpty() ? paths::OpenFolderInMachineRoot(native->path, files::MissingFolders::Refuse, nullptr)
                                   : files::FileHandle();
                names = folderNames.insert(native->path,
                                           there ? paths::FolderNames::Read(there.get()) : paths::FolderNames());
            }
            if (const QString onDisk = names->matching(f.name); !onDisk.isEmpty())
                name = onDisk;
        }
        // A folder outside the root (none of a package's own) is converted with each file.
        const QString target = native->belowRoot ? native->path + QLatin1Char('/') + name
                                                 : paths::toNative(folder + f.name);
        if (!native->belowRoot)
            made = missingFolders(QFileInfo(target).path());
        const auto inMemory = unpackedInMemory_.constFind(f.key);
        if (inMemory != unpackedInMemory_.cend() ? !journal_.placeUnpackedBytes(*inMemory, target)
                                                 : !journal_.placeUnpacked(f.key, target, umask))
            return false;
        // The folders made are names that their parents' names, read before, lack.
        QString up = native->path;
        for (qsizetype i = 0; i < made.size(); ++i)
            folderNames.remove(up = QFileInfo(up).path());
        if (const auto names = folderNames.find(native->path); names != folderNames.end())
            names->add(name);
        folderList_.append(made);
        // Without looking for it first: a package's thousands of files would each look
        // through all before them. The record drops repeats once, before it is kept.
        files_.append(f.component + QLatin1Char('\t') + folder + f.name);
        if (!tick(FileTicks))
            return false;
    }
    return true;
}

bool Session::writeRegistry()
{
    for (const RegistryRow& r : model_.registry) {
        if (!components_.contains(r.component))
            continue;
        if (!tick(1))
            return false;
        const std::optional<Root> root = rootOf(r.root);
        if (!root)
            continue;
        // A key written with a closing backslash (as wixl writes every key that holds
        // values) names the same key.
        QString key = format(r.path);
        while (key.endsWith(QLatin1Char('\\')))
            key.chop(1);
        // "+", "-" and "*" without a value only say what to do with the key itself.
        if (!r.hasValue && r.hasName
            && (r.name == QLatin1String("+") || r.name == QLatin1String("-") || r.name == QLatin1String("*"))) {
            if (!journal_.createKey(*root, key))
                return false;
            continue;
        }
        const QString name = r.hasName ? format(r.name) : QString();
        if (!tell(message::ActionData, QStringLiteral("Key: %1, Name: %2").arg(key, name)))
            return false;
        if (!journal_.setValue(*root, key, name, registryValue(r.value)))
            return false;
        // The record drops repeats once, before it is kept.
        values_.append(QStringList{r.component, registry::rootName(*root), key, name}.join(QLatin1Char('\t')));
    }
    return true;
}

bool Session::createShortcuts()
{
    for (const ShortcutRow& s : model_.shortcuts) {
        if (!components_.contains(s.component))
            continue;
        const QString target = isAdvertised(s) ? advertisedProgram(s) : format(s.target);
        QString name = s.name;
        name.remove(QLatin1Char('/'));
        const QString entryWindows = folderPath(s.directory) + name + QStringLiteral(".desktop");
        const QString entryPath = paths::toNative(entryWindows);
        DesktopEntry desktop;
        desktop.name = s.name;
        desktop.comment = s.description;
        desktop.program = paths::toNative(target);
        desktop.arguments = format(s.arguments);
        // What stands at the target, seen through its folder's handle, a link not followed.
        const std::optional<struct stat> targetFile = paths::EntryAt(desktop.program);
        desktop.document = targetFile
            && (S_ISDIR(targetFile->st_mode) || (S_ISREG(targetFile->st_mode) && !(targetFile->st_mode & 0111)));
        if (!s.workingDirectory.isEmpty())
            desktop.workingFolder = paths::toNative(format(QLatin1Char('[') + s.workingDirectory + QLatin1Char(']')));
        const QStringList made = missingFolders(QFileInfo(entryPath).path());
        const QByteArray entryText = DesktopEntryText(desktop).toUtf8();
        if (!journal_.placeBytes(entryText, entryPath))
            return false;
        folderList_.append(made);
        files_.append(s.component + QLatin1Char('\t') + entryWindows);
        if (!exportToDesktop(s, entryPath, desktop))
            return false;
    }
    return true;
}

// The same entry in the desktop's applications folder, removed with the component. It
// starts its program in this machine root, which the desktop does not know of, and
// names its picture, put into the desktop's icon theme beside it, and its menu section
// (the package's DesktopCategories).
bool Session::exportToDesktop(const ShortcutRow& shortcut, const QString& entryPath, DesktopEntry desktop)
{
    const QString product = props_.value(QStringLiteral("ProductName"));
    const QString exported = DesktopExportPath(entryPath, product);
    if (exported.isEmpty())
        return true;
    const auto place = [&](const QByteArray& bytes, const QString& native) {
        if (!journal_.placeBytes(bytes, native))
            return false;
        // Recorded like every file of the product, as a Windows path ("Z:\..." outside
        // the machine root).
        files_.append(shortcut.component + QLatin1Char('\t') + paths::toWindows(native));
        return true;
    };
    const QString iconName = DesktopIconName(product, shortcut.icon);
    for (const IconPicture& picture : IconPictures(model_.icons.value(shortcut.icon))) {
        if (!place(picture.png, DesktopIconPath(entryPath, iconName, picture.size)))
            return false;
        desktop.icon = iconName;
    }
    desktop.machineRoot = paths::machineRoot();
    desktop.categories = props_.value(QStringLiteral("DesktopCategories"));
    return place(DesktopEntryText(desktop).toUtf8(), exported);
}

// What an install for all users placed is reached by every account, also through
// folders that were made private before it; what cannot be opened is told, not failed:
// the install itself is whole.
void Session::openToEveryAccount()
{
    for (const QString& problem : OpenToEveryAccount(recordedNativePaths(files_)))
        tell(message::Info, QStringLiteral("Not readable by every account: %1").arg(problem));
}

bool Session::registerProduct()
{
    const QString code = props_.value(QStringLiteral("ProductCode")).toUpper();
    const Root hklm = Root::LocalMachine;
    const QString local = localPackage();
    if (keptPackage_ && !journal_.placeCopy(*keptPackage_))
        return false;
    keptPackage_.reset();
    QStringList patches = before_ ? before_->patches : QStringList();
    if (patch_ && !patches.contains(model_.packageCode))
        patches.append(model_.packageCode);
    const QString packageCode = patch_ ? before_->packageCode : model_.packageCode;
    const int productState = advertise_ ? state::Advertised : state::Installed;
    // What was recorded more than once (a file placed again, a value written by two
    // rows) is kept once, where it was first recorded.
    files_.removeDuplicates();
    values_.removeDuplicates();
    QStringList folders = folderList_;
    folders.removeDuplicates();
    const QString key = productKeyPath(code);
    const QString installLocation = props_.value(QStringLiteral("ARPINSTALLLOCATION"));
    const QList<QPair<QString, Value>> product = {
        {QStringLiteral("State"), Value::fromDWord(quint32(productState))},
        {QStringLiteral("ProductName"), Value::fromString(props_.value(QStringLiteral("ProductName")))},
        {QStringLiteral("VersionString"), Value::fromString(props_.value(QStringLiteral("ProductVersion")))},
        {QStringLiteral("Publisher"), Value::fromString(props_.value(QStringLiteral("Manufacturer")))},
        {QStringLiteral("PackageCode"), Value::fromString(packageCode)},
        {QStringLiteral("UpgradeCode"), Value::fromString(props_.value(QStringLiteral("UpgradeCode")))},
        {QStringLiteral("InstallLocation"), Value::fromString(installLocation)},
        {QStringLiteral("LocalPackage"), Value::fromString(local)},
        {QStringLiteral("Features"), Value::fromMultiString(features_)},
        {QStringLiteral("Components"), Value::fromMultiString(QStringList(components_.begin(), components_.end()))},
        {QStringLiteral("Files"), Value::fromMultiString(files_)},
        {QStringLiteral("Folders"), Value::fromMultiString(folders)},
        {QStringLiteral("RegistryValues"), Value::fromMultiString(values_)},
        {QStringLiteral("Patches"), Value::fromMultiString(patches)},
        {QStringLiteral("Properties"), Value::fromMultiString(keptProperties())},
    };
    const QString uninstall = uninstallKeyPath(code);
    auto flag = [&](const char* name) {
        return Value::fromDWord(props_.value(QString::fromLatin1(name)).isEmpty() ? 0u : 1u);
    };
    const QList<QPair<QString, Value>> entry = {
        {QStringLiteral("DisplayName"), Value::fromString(props_.value(QStringLiteral("ProductName")))},
        {QStringLiteral("DisplayVersion"), Value::fromString(props_.value(QStringLiteral("ProductVersion")))},
        {QStringLiteral("Publisher"), Value::fromString(props_.value(QStringLiteral("Manufacturer")))},
        {QStringLiteral("InstallLocation"), Value::fromString(installLocation)},
        {QStringLiteral("WindowsInstaller"), Value::fromDWord(1)},
        {QStringLiteral("SystemComponent"), flag("ARPSYSTEMCOMPONENT")},
        {QStringLiteral("NoRemove"), flag("ARPNOREMOVE")},
        {QStringLiteral("NoModify"), flag("ARPNOMODIFY")},
        {QStringLiteral("NoRepair"), flag("ARPNOREPAIR")},
    };
    // The records land in one transaction, with one sync of the registry where each
    // value alone would sync it once; the journal holds each value's old state first,
    // as for every write, so a run killed meanwhile is undone all the same.
    const auto write = [&](const QString& at, const QList<QPair<QString, Value>>& values) {
        for (const auto& [name, value] : values)
            if (!journal_.setValue(hklm, at, name, value))
                return false;
        return true;
    };
    const bool gathered = reg_.beginWrites();
    const bool written = write(key, product) && write(uninstall, entry);
    if (gathered && !reg_.commitWrites() && written) {
        missing_ = QStringLiteral("Cannot register the product %1: %2").arg(code, reg_.lastError());
        return false;
    }
    return written;
}

// What the product keeps for its later runs: at its installation the public properties
// of its package (where the setup program writes the values its commands queue) and
// those the run was given; later, what a run gives anew replaces the kept values.
QStringList Session::keptProperties() const
{
    if (before_)
        return propertiesToKeep(before_->properties, given_);
    PropertyList installedWith;
    for (auto it = model_.properties.cbegin(); it != model_.properties.cend(); ++it)
        if (it.key() == it.key().toUpper() && it.key() != it.key().toLower())
            installedWith.append({it.key(), it.value()});
    return propertiesToKeep({}, installedWith + given_);
}

bool Session::unregisterProduct()
{
    const QString code = props_.value(QStringLiteral("ProductCode"));
    const Root hklm = Root::LocalMachine;
    for (const QString& key : {productKeyPath(code), uninstallKeyPath(code)}) {
        for (const QString& name : reg_.valueNames(hklm, key))
            if (!journal_.deleteValue(hklm, key, name))
                return false;
    }
    const QString localNative = before_ ? paths::toNative(before_->localPackage) : QString();
    if (!localNative.isEmpty() && QFileInfo(localNative).absoluteFilePath() != QFileInfo(packagePath_).absoluteFilePath()
        && !journal_.removeFile(localNative))
        return false;
    return true;
}

// The actions that change the machine, each at its place in the package's sequence
// (action_sequence.h). An action whose table the package lacks, or that has nothing to
// do in this run, is not started.
bool Session::runActions(RowContext& rows, bool removing)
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
        if (step.runs && (!actionStart(action, step.description) || !step.run()))
            return false;
    }
    // The product's record lists what the actions above placed, so it is written after
    // them wherever the package puts RegisterProduct.
    if (removing)
        return actionStart(QStringLiteral("UnregisterProduct"), QStringLiteral("Unregistering product"))
               && unregisterProduct();
    return actionStart(QStringLiteral("RegisterProduct"), QStringLiteral("Registering product")) && registerProduct();
}

unsigned Session::run()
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
    if (!prepareProperties())
        return fail(QStringLiteral("The installer package has no ProductCode."));
    if (patch_ && (!before_ || before_->state != state::Installed)) {
        tell(message::Error, QStringLiteral("The product %1 that the patch is for is not installed.")
                                 .arg(props_.value(QStringLiteral("ProductCode"))));
        return result::PatchTargetNotFound;
    }
    advertise_ = !patch_ && !before_ && !props_.value(QStringLiteral("ADVERTISE")).isEmpty();
    const bool allUsers = !props_.value(QStringLiteral("ALLUSERS")).isEmpty();
    const files::ModesForAllUsers modes(allUsers);
    // A repair or removal finds what the product exported where its records say.
    std::optional<RecordedDesktopData> recorded;
    if (before_ && paths::MachineRecordsAreOwn())
        recorded.emplace(recordedNativePaths(before_->files));
    if (!tell(message::CommonData, QStringLiteral("1: 0 2: 1033 3: 1252 ")))
        return cancel();
    resolveFolders();
    if (!applySequenceActions(&error))
        return fail(error);
    resolveFolders();
    db_ = db.get();
    if (std::optional<QString> refusal =
            runLaunchChecks(reg_, *db, model_, props_, [this](const QString& text) { return format(text); }, related_))
        return fail(*refusal);
    if (std::optional<QString> unreadable = applyFeatureConditions(*db, model_, props_))
        return fail(*unreadable);
    if (!chooseComponents(&error))
        return fail(error);
    const bool removing = components_.isEmpty();
    if (removing && !before_)
        return result::Success; // nothing installed, nothing to install
    if (!removing && !related_.newer.isEmpty())
        return fail(related_.newer);
    if (before_)
        for (const QString& c : before_->components)
            if (!components_.contains(c))
                removed_.insert(c);
    if (!removing && !refuseTargetsOutsideRoot(&error))
        return fail(error);
    if (before_ && !refuseUnreachableRecord(&error))
        return fail(error);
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
    const QStringList stale = RefreshDesktopCaches(journal_.exportFolders(), notes);
    for (const QString& note : notes)
        tell(message::Info, note);
    if (!stale.isEmpty())
        return fail(stale.join(QLatin1Char('\n')));
    if (!removing && !advertise_) {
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
    journal_.commit();
    if (allUsers && !removing && !advertise_)
        openToEveryAccount();
    const QString reboot = props_.value(QStringLiteral("REBOOT")).toUpper();
    if (reboot.startsWith(QLatin1Char('F')))
        restart_ = true;
    return restart_ ? result::RestartRequired : result::Success;
}

} // namespace

unsigned runInstallSession(const QString& packagePath, const PropertyList& properties, bool patch,
                           const Messenger& send)
{
    registry::Registry reg;
    InstallJournal journal(reg);
    QStringList unregistered;
    Session session(packagePath, properties, patch, send, reg, journal, unregistered, false);
    return session.run();
}

} // namespace tarn::installer
