#include "platform/paths/folder_names.h"

#include "platform/files/existing_below.h"

#include <QFile>

#include <algorithm>

namespace tarn::paths {

FolderNames FolderNames::Read(int folderFd)
{
    FolderNames names;
    for (const QByteArray& name : files::NamesIn(folderFd))
        names.add(QFile::decodeName(name));
    return names;
}

QString FolderNames::matching(const QString& name) const
{
    if (names_.contains(name))
        return name;
    const auto same = byFolded_.constFind(name.toCaseFolded());
    return same == byFolded_.cend() ? QString() : same->first();
}

void FolderNames::add(const QString& name)
{
    if (names_.contains(name))
        return;
    names_.insert(name);
    // In order of code units, so that the first does not hang on the order the disk
    // lists the entries in.
    QStringList& same = byFolded_[name.toCaseFolded()];
    same.insert(std::lower_bound(same.begin(), same.end(), name), name);
}

void FolderNames::remove(const QString& name)
{
    if (!names_.remove(name))
        return;
    const auto same = byFolded_.find(name.toCaseFolded());
    if (same == byFolded_.end())
        return;
    same->removeOne(name);
    if (same->isEmpty())
        byFolded_.erase(same);
}

} // namespace tarn::paths
