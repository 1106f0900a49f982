#include "setup/fileutil/file_listing.h"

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

bool matchFrom(const QString& name, qsizetype n, const QString& mask, qsizetype m)
{
    while (m < mask.size()) {
        const QChar c = mask.at(m);
        if (c == u'*') {
            while (m < mask.size() && mask.at(m) == u'*')
                ++m;
            if (m == mask.size())
                return true;
            for (qsizetype k = n; k <= name.size(); ++k)
                if (matchFrom(name, k, mask, m))
                    return true;
            return false;
        }
        if (n >= name.size())
            return false;
        if (c != u'?' && c.toCaseFolded() != name.at(n).toCaseFolded())
            return false;
        ++n;
        ++m;
    }
    return n == name.size();
}

void emptyNative(const QString& native, bool recurse)
{
    const auto entries = readFolder(native);
    if (!entries)
        return;
    for (const Entry& e : *entries) {
        const QString path = native + u'/' + e.name;
        const QByteArray encoded = QFile::encodeName(path);
        if (e.folder) {
            if (!recurse)
                continue;
            emptyNative(path, true);
            ::rmdir(encoded.constData());
        } else {
            // A link goes as itself; its target is never touched.
            ::unlink(encoded.constData());
        }
    }
}

} // namespace

bool MatchesFileMask(const QString& name, const QString& mask)
{
    if (mask.isEmpty())
        return false;
    if (mask == QLatin1String("*.*") || mask == QLatin1String("*"))
        return true;
    if (matchFrom(name, 0, mask, 0))
        return true;
    // "name.*" also matches "name" without any extension, as Windows has it.
    return mask.endsWith(QLatin1String(".*")) && !name.contains(u'.') && matchFrom(name, 0, mask.chopped(2), 0);
}

QStringList FindFiles(const QString& maskPath, const ListingOptions& options)
{
    QStringList out;
    findInto(maskPath, options, out);
    return out;
}

QStringList FindFilesRecursive(const QString& maskPath, bool recurse)
{
    ListingOptions options;
    options.recurse = recurse;
    return FindFiles(maskPath, options);
}

QStringList ListFilesByMask(const QString& maskPath, bool recurse)
{
    return FindFilesRecursive(maskPath, recurse);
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
    emptyNative(NativePath(RemoveTrailingBackslash(folder)), recurse);
}

} // namespace tarn::setup
