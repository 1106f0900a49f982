#include "platform/paths/folder_names.h"

#include "platform/files/existing_below.h"

#include <QFile>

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
    return firstByFolded_.value(name.toCaseFolded());
}

void FolderNames::add(const QString& name)
{
    names_.insert(name);
    // The first by code unit, so that the answer does not hang on the order the disk
    // lists the entries in.
    QString& first = firstByFolded_[name.toCaseFolded()];
    if (first.isEmpty() || name < first)
        first = name;
}

} // namespace tarn::paths
