#include "setup/fileutil/file_listing.h"

#include "platform/paths/native_files.h"

#include "setup/fileutil/file_system.h"
#include "setup/fileutil/path_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

struct Entry {
    QString name;
    bool folder = false; // a real folder, not a link to one
};

// The entries of a native folder without "." and "..", in name order (case ignored);
// nullopt when the folder cannot be listed.
std::optional<QList<Entry>> readFolder(const QString& nativeFolder)
{
    DIR* dir = ::opendir(QFile::encodeName(nativeFolder).constData());
    if (!dir)
        return std::nullopt;
    QList<Entry> entries;
    const int fd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        const QString name = QFile::decodeName(e->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        struct stat st {};
        if (::fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        entries.append(Entry{name, S_ISDIR(st.st_mode)});
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        const int c = a.name.compare(b.name, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a.name < b.name;
    });
    return entries;
}

bool stop(const ListingOptions& options)
{
    return options.stopRequested && options.stopRequested();
}

void findInto(const QString& maskPath, const ListingOptions& options, QStringList& out)
{
    if (options.folderStarted)
        options.folderStarted();
    const QString folder = AddTrailingBackslash(ExtractFilePath(maskPath));
    const QString mask = ExtractFileName(maskPath);
    const QString native = NativePath(folder.isEmpty() ? QStringLiteral(".\\") : folder);
    if (native.isEmpty())
        return;
    const auto entries = readFolder(native);
    if (!entries)
        return;
    for (const Entry& e : *entries) {
        if (!e.folder)
            continue;
        if (options.recurse) {
            findInto(folder + e.name + u'\\' + mask, options, out);
            if (stop(options))
                return;
        }
        if (options.includeFolders)
            out.append(folder + e.name);
    }
    for (const Entry& e : *entries) {
        if (e.folder || !MatchesFileMask(e.name, mask))
            continue;
        if (options.fileFound)
            options.fileFound(folder + e.name);
        out.append(folder + e.name);
        if (stop(options))
            return;
    }
}

// "*" and "?" matching without regard to case; the last "*" seen is the only point to
// go back to, so a mask with many stars stays linear in practice.
bool wildcardMatch(const QString& name, const QString& mask)
{
    qsizetype n = 0, m = 0;
    qsizetype starAt = -1, resumeAt = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask.at(m) == u'*') {
            starAt = m++;
            resumeAt = n;
        } else if (m < mask.size() && (mask.at(m) == u'?' || mask.at(m).toCaseFolded() == name.at(n).toCaseFolded())) {
            ++m;
            ++n;
        } else if (starAt >= 0) {
            m = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask.at(m) == u'*')
        ++m;
    return m == mask.size();
}

} // namespace

bool MatchesFileMask(const QString& name, const QString& mask)
{
    if (mask.isEmpty())
        return false;
    if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return true;
    if (wildcardMatch(name, mask))
        return true;
    // "name.*" also matches "name" without any extension, as Windows has it.
    return mask.endsWith(QLatin1String(".*")) && !name.contains(u'.') && wildcardMatch(name, mask.chopped(2));
}

QStringList FindFiles(const QString& maskPath, const ListingOptions& options)
{
    QStringList out;
    findInto(maskPath, options, out);
    return out;
}

QStringList ListSubFolders(const QString& folder, bool recurse)
{
    ListingOptions options;
    options.recurse = recurse;
    options.includeFolders = true;
    // A mask no file name can match leaves only the folders.
    return FindFiles(AddTrailingBackslash(folder) + QStringLiteral("<"), options);
}

void EmptyFolder(const QString& folder, bool recurse)
{
    // The folder itself must be a real folder: a link to elsewhere is not emptied.
    if (!IsRemovableTree(folder) || !IsRealFolder(folder))
        return;
    // Through the folder's handle, reached from the machine root's below it.
    tarn::paths::EmptyFolderAt(NativePath(RemoveTrailingBackslash(folder)), recurse, nullptr);
}

} // namespace tarn::setup
