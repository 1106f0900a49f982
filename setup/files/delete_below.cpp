/*
 * Deletes every file whose name matches a mask somewhere below an open folder, and removes the
 * subfolders that end up empty. sweep takes a folder's whole listing through entriesOf before it
 * changes anything. It then enters each subfolder through a handle opened relative to its parent,
 * without following links, and unlinks afterwards. A matching file that is another account's link
 * is kept when the deletion asks for that, and it is reported through the left callback by its
 * shown path.
 */
#include "setup/files/delete_below.h"

#include "platform/files/existing_below.h"
#include "platform/files/file_handle.h"
#include "setup/fileutil/file_listing.h"

#include <QFile>
#include <QList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

struct Found {
    QByteArray name;
    struct stat status;
};

// The entries of the open folder, taken before any of them goes.
QList<Found> entriesOf(int folderFd)
{
    QList<Found> found;
    for (const QByteArray& name : tarn::files::NamesIn(folderFd)) {
        Found entry{name, {}};
        // Status is read without following links, so a link that points at a folder counts as a
        // file and is never entered.
        if (::fstatat(folderFd, name.constData(), &entry.status, AT_SYMLINK_NOFOLLOW) == 0)
            found.append(entry);
    }
    return found;
}

// Deepest first, so that a folder is empty when its turn comes.
void sweep(int folderFd, const QString& shown, const DeletionBelow& deletion)
{
    for (const Found& entry : entriesOf(folderFd)) {
        const QString path = shown + u'/' + QFile::decodeName(entry.name);
        const char* name = entry.name.constData();
        if (S_ISDIR(entry.status.st_mode)) {
            // O_NOFOLLOW refuses a folder that was swapped for a link after the listing, so the
            // descent stays inside the tree.
            const tarn::files::FileHandle sub(::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub)
                sweep(sub.get(), path, deletion);
            ::unlinkat(folderFd, name, AT_REMOVEDIR);
            continue;
        }
        // The mask applies only to files; every subfolder is entered regardless of its name.
        if (!MatchesFileMask(QFile::decodeName(entry.name), deletion.mask))
            continue;
        const QString why = deletion.keepForeignLinks ? tarn::files::WhyNameIsForeignLink(folderFd, entry.name) : QString();
        if (!why.isEmpty()) {
            if (deletion.left)
                deletion.left(path + QStringLiteral(": ") + why);
            continue;
        }
        ::unlinkat(folderFd, name, 0);
    }
}

} // namespace

void DeleteMatchingBelow(int folderFd, const QString& shown, const DeletionBelow& deletion)
{
    sweep(folderFd, shown, deletion);
}

} // namespace tarn::setup
