#include "platform/paths/folder_names.h"

#include <QFile>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace tarn::paths {

FolderNames FolderNames::Read(int folderFd)
{
    FolderNames names;
    // A reading position of its own (a copy of the handle would share the caller's).
    const int own = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = own < 0 ? nullptr : ::fdopendir(own);
    if (!dir) {
        if (own >= 0)
            ::close(own);
        return names;
    }
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.add(QFile::decodeName(entry->d_name));
    ::closedir(dir);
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
