// The properties and folders of a run: what the package, the caller and the installed
// product give, the folders the Directory table and set-folder actions resolve, and
// formatted texts.
#include "platform/installer/install_session_state.h"

#include "platform/installer/standard_folders.h"
#include "platform/paths/paths.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>

namespace tarn::installer {

namespace {

// Custom actions that only set a property (51) or a folder (35) are carried out, at
// their rows (session_sequence.cpp); every other kind would run code of the package,
// which this installer does not do.
constexpr int SetPropertyAction = 51;
constexpr int SetDirectoryAction = 35;

QString withBackslash(QString path)
{
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path;
}

} // namespace

bool InstallSession::prepareProperties()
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

void InstallSession::resolveFolders()
{
    // A later pass starts again from the properties as they stood before the first one,
    // keeping what set-folder actions and searches chose since, in any pass: the folders
    // below a chosen folder move with it.
    if (folders_.isEmpty()) {
        unresolved_ = props_;
    } else {
        for (auto it = folders_.cbegin(); it != folders_.cend(); ++it) {
            if (props_.value(it.key()) != it.value() || chosenFolders_.contains(it.key())) {
                chosenFolders_.insert(it.key());
                continue;
            }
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

QString InstallSession::format(const QString& text) const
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
bool InstallSession::refuseForeignActions(QString* error) const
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

} // namespace tarn::installer
