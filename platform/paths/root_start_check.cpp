#include "platform/paths/root_start_check.h"

#include "platform/files/below_folder.h"
#include "platform/files/elf_loading.h"
#include "platform/files/file_handle.h"
#include "platform/files/held_name.h"
#include "platform/files/root_run_check.h"
#include "platform/files/whole_file.h"
#include "platform/paths/native_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <utility>
#include <vector>

namespace tarn::paths {

namespace {

// The kernel follows a script's interpreter this many times; a deeper chain does not
// start at all.
constexpr int kMostInterpreters = 4;
// What the kernel reads of a file to find its "#!" line.
constexpr int kScriptHeadBytes = 256;
// Far more libraries than a program loads; a larger web is refused rather than walked.
constexpr qsizetype kMostFilesJudged = 1024;

struct ToRun {
    files::FileHandle folder;
    files::FileHandle file;
};

// Opens the regular file `name` of `folderFd` as root opens what it runs (a link followed
// only when root owns it) and judges the file and the folders above it. `missing` tells
// that nothing stands at the name. `shown` names it in a reason.
std::optional<ToRun> openInFolderToRun(int folderFd, const QByteArray& name, const QString& shown, QString* why,
                                       bool* missing = nullptr)
{
    if (missing)
        *missing = false;
    QString reason;
    std::optional<files::PlaceBelow> final = files::FinalPlaceInFolder(folderFd, name, &reason);
    files::FileHandle file;
    if (final)
        file = files::FileHandle(::openat(final->folder.get(), final->name.constData(),
                                          O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (!file) {
        if (final) {
            if (missing)
                *missing = errno == ENOENT;
            reason = files::SystemErrorText(errno);
        }
        if (why)
            *why = shown + QStringLiteral(": ") + reason;
        return std::nullopt;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        if (why)
            *why = shown + QStringLiteral(": ") + files::NotARegularFileText();
        return std::nullopt;
    }
    if (const QString refused = files::WhyRootMayNotRun(final->folder.get(), file.get()); !refused.isEmpty()) {
        if (why)
            *why = refused;
        return std::nullopt;
    }
    return ToRun{std::move(final->folder), std::move(file)};
}

// The same for a file named by a native path.
std::optional<ToRun> openToRun(const QString& native, QString* why)
{
    const std::optional<files::PlaceBelow> place = PlaceToRun(native, why);
    if (!place)
        return std::nullopt;
    return openInFolderToRun(place->folder.get(), place->name, native, why);
}

// The loader variables, by what they name. An LD_ variable not listed is refused.
enum class LoaderNames { Nothing, FilesLoaded, FoldersSearched, FileWritten };

struct LoaderVariable {
    const char* name;
    LoaderNames names;
    const char* separators;
    // Whether an empty entry names nothing; else it is the current folder.
    bool emptyNamesNothing;
};

constexpr LoaderVariable kLoaderVariables[] = {
    {"LD_PRELOAD", LoaderNames::FilesLoaded, " :", true},
    {"LD_AUDIT", LoaderNames::FilesLoaded, ":", true},
    {"LD_LIBRARY_PATH", LoaderNames::FoldersSearched, ":;", false},
    {"LD_ORIGIN_PATH", LoaderNames::FoldersSearched, "", false},
    {"LD_PROFILE_OUTPUT", LoaderNames::FoldersSearched, "", false},
    {"LD_DEBUG_OUTPUT", LoaderNames::FileWritten, "", false},
    // Switches and values that name no file.
    {"LD_BIND_NOW", LoaderNames::Nothing, "", false},
    {"LD_BIND_NOT", LoaderNames::Nothing, "", false},
    {"LD_DEBUG", LoaderNames::Nothing, "", false},
    {"LD_SHOW_AUXV", LoaderNames::Nothing, "", false},
    {"LD_WARN", LoaderNames::Nothing, "", false},
    {"LD_VERBOSE", LoaderNames::Nothing, "", false},
    {"LD_TRACE_LOADED_OBJECTS", LoaderNames::Nothing, "", false},
    {"LD_TRACE_PRELINKING", LoaderNames::Nothing, "", false},
    {"LD_DYNAMIC_WEAK", LoaderNames::Nothing, "", false},
    {"LD_HWCAP_MASK", LoaderNames::Nothing, "", false},
    {"LD_ASSUME_KERNEL", LoaderNames::Nothing, "", false},
    {"LD_POINTER_GUARD", LoaderNames::Nothing, "", false},
    {"LD_USE_LOAD_BIAS", LoaderNames::Nothing, "", false},
    {"LD_PREFER_MAP_32BIT_EXEC", LoaderNames::Nothing, "", false},
    // The object to profile, by a name the loader compares: it loads nothing.
    {"LD_PROFILE", LoaderNames::Nothing, "", false},
    // Not the loader's, but the C library loads the character set converters of any
    // program that converts text from the folders it names.
    {"GCONV_PATH", LoaderNames::FoldersSearched, ":", true},
};

const LoaderVariable* loaderVariable(const QString& name)
{
    for (const LoaderVariable& variable : kLoaderVariables)
        if (name == QLatin1String(variable.name))
            return &variable;
    return nullptr;
}

QStringList splitOn(const QString& value, const char* separators)
{
    QStringList parts{QString()};
    for (const QChar c : value) {
        if (QLatin1String(separators).contains(c))
            parts.append(QString());
        else
            parts.last().append(c);
    }
    return parts;
}

// Everything one start will load, judged file after file. The folders a library is
// searched in are kept open, so that each library found in one by name is judged too.
class StartJudge {
public:
    // The loader variables of the start's environment.
    bool environment(const QStringList& lines)
    {
        // The folders first: the libraries the files name are then found in them too.
        for (const bool folders : {true, false}) {
            for (const QString& line : lines) {
                const qsizetype equals = line.indexOf(QLatin1Char('='));
                const QString name = line.left(equals);
                const QString value = equals < 0 ? QString() : line.mid(equals + 1);
                const LoaderVariable* variable = loaderVariable(name);
                if (!variable && !name.startsWith(QLatin1String("LD_")))
                    continue;
                if (!variable)
                    return refuseVariable(name, QStringLiteral("it is no loader variable this check knows, so what it "
                                                               "makes the loader do cannot be judged"));
                const bool namesFolders = variable->names == LoaderNames::FoldersSearched
                    || variable->names == LoaderNames::FileWritten;
                // An empty value is no value to the loader.
                if (variable->names == LoaderNames::Nothing || namesFolders != folders || value.isEmpty())
                    continue;
                for (const QString& entry : splitOn(value, variable->separators))
                    if (!variableEntry(*variable, name, entry))
                        return false;
            }
        }
        return true;
    }

    // The file a start runs: a script and its interpreters, or an ELF file.
    bool started(int fileFd, int interpreters)
    {
        QByteArray head(kScriptHeadBytes, '\0');
        const ssize_t got = ::pread(fileFd, head.data(), size_t(head.size()), 0);
        if (got < 0)
            return refuse(fileFd, files::SystemErrorText(errno));
        head.truncate(got);
        if (!head.startsWith("#!"))
            return !files::IsElfFile(fileFd) || object(fileFd);
        if (interpreters >= kMostInterpreters)
            return refuse(fileFd, QStringLiteral("its interpreters are scripts deeper than the system follows them"));
        // As the kernel reads the line: blanks, then the interpreter up to a blank or
        // the line's end; the rest is its argument.
        const qsizetype lineEnd = head.indexOf('\n');
        if (lineEnd < 0 && head.size() == kScriptHeadBytes)
            return refuse(fileFd, QStringLiteral("its \"#!\" line is too long to judge"));
        QByteArray line = head.mid(2, lineEnd < 0 ? -1 : lineEnd - 2);
        line.replace('\t', ' ');
        const QByteArray interpreter = line.trimmed().split(' ').value(0);
        if (interpreter.isEmpty())
            return true; // the kernel starts nothing for it
        const QString path = QFile::decodeName(interpreter);
        if (!QDir::isAbsolutePath(path))
            return refuse(fileFd, QStringLiteral("its interpreter %1 is not named by an absolute path, so which file it is "
                                                 "cannot be judged").arg(path));
        QString reason;
        const std::optional<ToRun> opened = openToRun(path, &reason);
        if (!opened)
            return refuse(fileFd, QStringLiteral("its interpreter is refused: ") + reason);
        return started(opened->file.get(), interpreters + 1)
            || refuse(fileFd, QStringLiteral("its interpreter is refused: ") + why_);
    }

    QString why() const { return why_; }

private:
    // Why the file refuses, naming it first (a reason from a file it loads follows).
    bool refuse(int fileFd, const QString& reason)
    {
        why_ = files::WhereHeld(fileFd) + QStringLiteral(": ") + reason;
        return false;
    }

    bool refuseVariable(const QString& name, const QString& reason)
    {
        why_ = QStringLiteral("the loader variable %1 of its environment: %2").arg(name, reason);
        return false;
    }

    bool variableEntry(const LoaderVariable& variable, const QString& name, const QString& entry)
    {
        if (entry.isEmpty() && variable.emptyNamesNothing)
            return true;
        if (entry.contains(QLatin1Char('$')))
            return refuseVariable(name, QStringLiteral("%1 holds a token the loader replaces, so which file it names "
                                                       "cannot be judged").arg(entry));
        if (!QDir::isAbsolutePath(entry))
            return refuseVariable(name, QStringLiteral("\"%1\" is no absolute path, so which file it names cannot be "
                                                       "judged").arg(entry));
        QString reason;
        if (variable.names == LoaderNames::FilesLoaded) {
            const std::optional<ToRun> opened = openToRun(entry, &reason);
            if (!opened)
                return refuseVariable(name, reason);
            return object(opened->file.get()) || refuseVariable(name, why_);
        }
        const QString folder = variable.names == LoaderNames::FileWritten ? QFileInfo(entry).path() : entry;
        return searchFolder(folder, &reason) || refuseVariable(name, reason);
    }

    // An ELF file: its loader, the folders it names and the libraries it needs.
    bool object(int fileFd)
    {
        struct stat status {};
        if (::fstat(fileFd, &status) != 0)
            return refuse(fileFd, files::SystemErrorText(errno));
        const std::pair<quint64, quint64> identity{status.st_dev, status.st_ino};
        if (judged_.contains(identity))
            return true;
        if (judged_.size() >= kMostFilesJudged)
            return refuse(fileFd, QStringLiteral("it loads more libraries than can be judged"));
        judged_.insert(identity);
        QString reason;
        const std::optional<files::ElfLoadingNames> names = files::ReadElfLoadingNames(fileFd, &reason);
        if (!names)
            return refuse(fileFd, reason + QStringLiteral(", so what it loads cannot be judged"));
        if (!names->interpreter.isEmpty()
            && !loaded(fileFd, QFile::decodeName(names->interpreter), QStringLiteral("its loader")))
            return false;
        const QString origin = QFileInfo(files::WhereHeld(fileFd)).path();
        for (const QByteArray& written : names->searchFolders) {
            QString folder = QFile::decodeName(written);
            folder.replace(QLatin1String("${ORIGIN}"), origin).replace(QLatin1String("$ORIGIN"), origin);
            if (folder.contains(QLatin1Char('$')))
                return refuse(fileFd, QStringLiteral("its library folder %1 holds a token other than $ORIGIN, so where "
                                                     "it leads cannot be judged").arg(QFile::decodeName(written)));
            if (!QDir::isAbsolutePath(folder))
                return refuse(fileFd, QStringLiteral("its library folder \"%1\" is no absolute path, so where it leads "
                                                     "cannot be judged").arg(folder));
            if (!searchFolder(folder, &reason))
                return refuse(fileFd, QStringLiteral("its library folder is refused: ") + reason);
        }
        for (const QByteArray& library : names->needed) {
            if (library.contains('/')) {
                if (!loaded(fileFd, QFile::decodeName(library), QStringLiteral("its library")))
                    return false;
                continue;
            }
            // By index: judging a library may add folders.
            for (size_t at = 0; at < folders_.size(); ++at) {
                const int folder = folders_[at].get();
                const QString shown = files::WhereHeld(folder) + u'/' + QFile::decodeName(library);
                bool missing = false;
                const std::optional<ToRun> opened = openInFolderToRun(folder, library, shown, &reason, &missing);
                if (!opened && missing)
                    continue;
                if (!opened)
                    return refuse(fileFd, QStringLiteral("its library is refused: ") + reason);
                if (!object(opened->file.get()))
                    return refuse(fileFd, QStringLiteral("its library is refused: ") + why_);
            }
        }
        return true;
    }

    // A file the object names by path, which the loader loads: `what` it is to the object.
    bool loaded(int fileFd, const QString& path, const QString& what)
    {
        if (!QDir::isAbsolutePath(path))
            return refuse(fileFd, QStringLiteral("%1 %2 is not named by an absolute path, so which file it is cannot be "
                                                 "judged").arg(what, path));
        QString reason;
        const std::optional<ToRun> opened = openToRun(path, &reason);
        if (!opened)
            return refuse(fileFd, what + QStringLiteral(" is refused: ") + reason);
        return object(opened->file.get()) || refuse(fileFd, what + QStringLiteral(" is refused: ") + why_);
    }

    // A folder the loader searches: it, or where it is missing the nearest folder above
    // it (which would have to hold it), may be changed by no other account. An existing
    // one is kept for the libraries found in it.
    bool searchFolder(const QString& path, QString* why)
    {
        const QString gone = files::SystemErrorText(ENOENT);
        for (QString at = QDir::cleanPath(path);; at = QFileInfo(at).path()) {
            QString reason;
            files::FileHandle folder = at == QLatin1String("/")
                ? files::FileHandle(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC))
                : OpenFolderToRunFrom(at, &reason);
            if (!folder && reason.endsWith(gone))
                continue;
            if (!folder) {
                *why = reason;
                return false;
            }
            if (const QString refused = files::WhyRootMayNotLoadFrom(folder.get()); !refused.isEmpty()) {
                *why = refused;
                return false;
            }
            if (at == QDir::cleanPath(path))
                folders_.push_back(std::move(folder));
            return true;
        }
    }

    QString why_;
    std::vector<files::FileHandle> folders_;
    QSet<std::pair<quint64, quint64>> judged_;
};

} // namespace

QString WhyRootMayNotStart(int folderFd, int fileFd, const QStringList& environment)
{
    if (::geteuid() != 0)
        return {};
    if (QString refused = files::WhyRootMayNotRun(folderFd, fileFd); !refused.isEmpty())
        return refused;
    StartJudge judge;
    if (!judge.environment(environment))
        return files::WhereHeld(fileFd) + QStringLiteral(": ") + judge.why();
    if (!judge.started(fileFd, 0))
        return judge.why();
    return {};
}

files::FileHandle OpenFileToRun(const QString& native, QString* why, const QStringList& environment)
{
    if (::geteuid() != 0)
        return OpenRegularFileAt(native, why);
    std::optional<ToRun> opened = openToRun(native, why);
    if (!opened)
        return {};
    if (const QString refused = WhyRootMayNotStart(opened->folder.get(), opened->file.get(), environment);
        !refused.isEmpty()) {
        if (why)
            *why = refused;
        return {};
    }
    return std::move(opened->file);
}

} // namespace tarn::paths
