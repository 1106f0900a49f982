// The files of a run: the package kept, its cabinets unpacked, each file placed.
#include "platform/installer/install_session_state.h"

#include "platform/files/held_name.h"
#include "platform/files/new_file_mode.h"
#include "platform/installer/root_boundary.h"
#include "platform/installer/unpack_progress.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"
#include "platform/paths/run_folders.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringBuilder>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <utility>

#include <sys/stat.h>

namespace tarn::installer {

// Where the product keeps its package (Windows path): a patch leaves the product's own
// package in place.
QString InstallSession::localPackage() const
{
    if (patch_)
        return before_->localPackage;
    return paths::specialFolderWindows(paths::SpecialFolder::Windows) + QStringLiteral("\\Installer\\")
           + props_.value(QStringLiteral("ProductCode")).toUpper() + QStringLiteral(".msi");
}

// The package is kept, so that the product can be changed or removed without it. Its
// copy starts before the files are unpacked and runs beside them: the two take about
// as long as the slower one alone.
bool InstallSession::startKeepingPackage()
{
    if (patch_)
        return true;
    const QString localNative = paths::toNative(localPackage());
    if (QFileInfo(localNative).absoluteFilePath() == QFileInfo(packagePath_).absoluteFilePath())
        return true; // a reinstall from the kept package itself
    if (before_ && !mode_.recache && before_->packageCode == model_.packageCode && paths::IsFileAt(localNative))
        return true; // the same package is kept already, and the mode does not ask for it again
    keptPackage_ = journal_.startCopy(packagePath_, localNative);
    return keptPackage_ != nullptr;
}

bool InstallSession::extractFiles(Database& db, QString* error)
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

bool InstallSession::installFiles()
{
    // A package's files come many to a folder: each folder is converted once, and its
    // names are the run's list, read once and gaining each name placed in it (as
    // converting every file's path would find them, without reading the folder for each
    // file).
    struct NativeFolder {
        QString path;
        QString below; // the path below the machine root; empty for a folder outside it
        bool belowRoot = false;
    };
    QHash<QString, NativeFolder> nativeFolders; // by the Windows path
    QSet<QString> seenFolders; // by the native path
    // The folders the run holds, with their names (a run of its own when none holds them).
    std::optional<paths::RunFolders> ownRun;
    if (!paths::RunFolders::Current())
        ownRun.emplace();
    paths::RunFolders& run = *paths::RunFolders::Current();
    const mode_t umask = files::ProcessUmask(); // the same for every file of the run
    FileReplacement& replacement = replacement_.emplace(
        *db_, model_, FileReplacement::Run{mode_, quint16(props_.value(QStringLiteral("ProductLanguage")).toUInt()),
                                   model_.packageCode, before_ ? before_->patches : QStringList(), patch_,
                                   // Read here only, when the files are compared against it.
                                   before_ ? readInstalledFileStates(reg_, before_->productCode) : QStringList(),
                                   [this](const QString& key) {
                                       const QString place = format(QStringLiteral("[#%1]").arg(key));
                                       return place.isEmpty() ? QString() : paths::toNative(place);
                                   }});
    // A repair or change has already listed the old record's entries of the components
    // it keeps: an entry placed again is not held a second time (the record keeps each
    // entry once, where it was first listed). Entries run to hundreds of characters
    // where folders nest deep, and a product may have tens of thousands.
    const QSet<QString> listedBefore(files_.cbegin(), files_.cend());
    const auto list = [&](QString entry) {
        if (!listedBefore.contains(entry))
            files_.append(std::move(entry));
    };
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
            const QString below = PathBelowMachineRoot(path);
            native = nativeFolders.insert(folder, {path, below, !below.isEmpty()});
        }
        QStringList made;
        QString name = f.name;
        bool present = false;
        if (native->belowRoot) {
            // The run's own list of the folder, which gains each name the run places.
            if (!seenFolders.contains(native->path)) {
                seenFolders.insert(native->path);
                made = missingFolders(native->path);
            }
            const paths::FolderNames* names = made.isEmpty() ? run.names(native->below) : nullptr;
            if (const QString onDisk = names ? names->matching(f.name) : QString(); !onDisk.isEmpty()) {
                name = onDisk;
                present = true;
            }
        }
        // A folder outside the root (none of a package's own) is converted with each file.
        // Each made in one piece, as the record keeps them for each of the package's files.
        const QString target = native->belowRoot ? QString(native->path % QLatin1Char('/') % name)
                                                 : paths::toNative(folder + f.name);
        if (!native->belowRoot) {
            made = missingFolders(QFileInfo(target).path());
            present = paths::EntryAt(target).has_value();
        }
        const QString recorded = folder % f.name;
        // A file already there stays when the versioning rules keep it; a missing one
        // always comes.
        if (present && !replacement.replaces(f.key, target, recorded)) {
            replacement.kept(recorded);
            list(f.component % QLatin1Char('\t') % recorded);
            if (!tick(FileTicks))
                return false;
            continue;
        }
        const auto inMemory = unpackedInMemory_.constFind(f.key);
        if (inMemory != unpackedInMemory_.cend() ? !journal_.placeUnpackedBytes(*inMemory, target)
                                                 : !journal_.placeUnpacked(f.key, target, umask))
            return false;
        folderList_.append(made);
        // Without looking for it first: a package's thousands of files would each look
        // through all before them. The record drops repeats once, before it is kept.
        // The folder's path is passed as the run holds it, shared by its files.
        const qsizetype slash = target.lastIndexOf(QLatin1Char('/'));
        const bool inNativeFolder = native->belowRoot && slash == native->path.size();
        replacement.placed(f.key, recorded, inNativeFolder ? native->path : target.left(std::max<qsizetype>(slash, 0)),
                           inNativeFolder ? name : target.mid(slash + 1));
        list(f.component % QLatin1Char('\t') % recorded);
        if (!tick(FileTicks))
            return false;
    }
    // Every file is in place: the bytes unpacked into memory (a whole package's, where
    // its cabinets hold only small files) are not held while the product is recorded.
    unpackedInMemory_ = {};
    return true;
}

} // namespace tarn::installer
