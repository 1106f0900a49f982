// What a run refuses before it changes anything: every place a package's rows or the
// installed product's record would write outside the machine root.
#include "platform/installer/install_session_state.h"

#include "platform/installer/file_rows.h"
#include "platform/installer/ini_rows.h"
#include "platform/installer/root_boundary.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"

#include <QHash>
#include <QString>

#include <optional>

namespace tarn::installer {

// Nothing of a package reaches out of the machine root, whatever its folders and
// properties say: every folder, every file and shortcut the run would write, and every
// shortcut's program and working folder are checked before anything is installed. A
// registry key and value name are checked too: a NUL would cut a name short where it
// is stored.
bool InstallSession::refuseTargetsOutsideRoot(QString* error) const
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
// turned a folder or file of it into a link since. False with no error once the user
// has cancelled.
bool InstallSession::refuseUnreachableRecord(QString* error)
{
    beforeFilesNative_.clear();
    beforeFilesNative_.reserve(before_->files.size());
    for (const QStringList* records : {&before_->files, &before_->folders})
        for (const QString& entry : *records) {
            const QString path = entry.contains(QLatin1Char('\t')) ? entry.section(QLatin1Char('\t'), 1) : entry;
            const QString native = paths::toNative(path);
            if (records == &before_->files)
                beforeFilesNative_.append(components_.contains(entry.section(QLatin1Char('\t'), 0, 0)) ? QString()
                                                                                                      : native);
            // Not below the root: exported to the desktop, or on no drive of this machine.
            if (!PathBelowMachineRoot(native).isEmpty())
                if (const QString why = WhyUnreachableInMachineRoot(native); !why.isEmpty()) {
                    *error = QStringLiteral("The installed product's %1 cannot be changed: %2.").arg(path, why);
                    return false;
                }
            if (!prepared())
                return false;
        }
    return true;
}

// The rows beside the files act on folders their properties name, which a caller or a
// script may set to anything: every one that acts in this run, at installation, repair
// and removal alike, is held to the machine root before anything is done.
std::optional<QString> InstallSession::refusalOfRowPaths()
{
    const RowContext rows = rowContext();
    if (std::optional<QString> refusal = refusalOfFileRowPaths(rows))
        return refusal;
    return refusalOfIniRowPaths(rows);
}

} // namespace tarn::installer
