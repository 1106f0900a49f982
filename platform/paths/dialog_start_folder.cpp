/*
 * Picks the folder a file dialog opens in by trying, in order, the user's last folder, the
 * program's choice, the documents folder and the home folder.
 */
#include "platform/paths/dialog_start_folder.h"

#include "platform/files/file_handle.h"
#include "platform/paths/native_files.h"

#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <unistd.h>

namespace tarn::paths {

namespace {

// Asked of the folder's handle with the effective ids, as a save there would be tried.
bool mayWriteIn(const QString& folder)
{
    const files::FileHandle opened = OpenFolderAt(folder, files::MissingFolders::Refuse, nullptr);
    return opened && ::faccessat(opened.get(), ".", W_OK, AT_EACCESS) == 0;
}

QString absolute(const QString& folder)
{
    // Made absolute against the working folder and cleaned. An empty name stays empty, so it is
    // never taken as the working folder.
    return folder.isEmpty() ? QString() : QDir::cleanPath(QDir::current().absoluteFilePath(folder));
}

} // namespace

QString FileDialogStartFolder(const QString& lastUsed, const QString& programsChoice)
{
    // The last-used folder only has to exist. Unlike the program's choice, it need not be
    // writable.
    if (const QString last = absolute(lastUsed); !last.isEmpty() && IsFolderAt(last))
        return last;
    if (const QString choice = absolute(programsChoice); !choice.isEmpty() && mayWriteIn(choice))
        return choice;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && IsFolderAt(absolute(documents)))
        return absolute(documents);
    return QDir::homePath();
}

} // namespace tarn::paths
