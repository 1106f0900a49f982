#include "platform/registry/held_folder_vfs.h"

#include <sqlite3.h>

#include <cstring>

namespace tarn::registry {

namespace {

// The name as given: it already names the file from a folder this process holds.
int fullPathnameAsGiven(sqlite3_vfs*, const char* path, int size, char* out)
{
    const size_t length = std::strlen(path);
    if (path[0] != '/' || length + 1 > static_cast<size_t>(size))
        return SQLITE_CANTOPEN;
    std::memcpy(out, path, length + 1);
    return SQLITE_OK;
}

sqlite3_vfs* registerHeldFolderVfs()
{
    // The system's own file system in all else: its locks, shared memory and syncs.
    static sqlite3_vfs vfs = *sqlite3_vfs_find(nullptr);
    vfs.zName = "tarn-held-folder";
    vfs.xFullPathname = fullPathnameAsGiven;
    sqlite3_vfs_register(&vfs, 0);
    return &vfs;
}

} // namespace

const char* HeldFolderVfsName()
{
    static const sqlite3_vfs* const vfs = registerHeldFolderVfs();
    return vfs->zName;
}

QByteArray NameInHeldFolder(int folderFd, const QByteArray& name)
{
    return "/proc/self/fd/" + QByteArray::number(folderFd) + '/' + name;
}

} // namespace tarn::registry
