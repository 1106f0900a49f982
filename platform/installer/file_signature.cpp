/*
 * Checks files on the machine against a row of the Signature table for the installer's searches.
 * ReadFileSignature loads the row into a FileSignature. FindSignedFile walks the folders through
 * EachFolderToDepth and keeps the names that match. It tests them in sorted order and stops at the
 * first that meets the size, packed date and version-with-language bounds. Each file is opened
 * relative to its folder's descriptor. A link is not read there: it is reached again through
 * ReachSearchable and checked where it leads.
 */
#include "platform/installer/file_signature.h"

#include "platform/files/existing_below.h"
#include "platform/files/file_handle.h"
#include "platform/files/file_version.h"
#include "platform/installer/file_versioning_rules.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>

namespace tarn::installer {

namespace {

// The modification time as DOS packs it: the date in the high word, the time (in two
// seconds) in the low one, local time as DOS kept it.
quint32 dosDateTime(const QDateTime& when)
{
    // Worked example: local time 2004-03-15 10:20:31 gives date (24<<9)|(3<<5)|15 = 12399 and time
    // (10<<11)|(20<<5)|15 = 21135. The result is 12399<<16 | 21135. The seconds lose their odd
    // unit.
    const QDateTime local = when.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    // A year before 1980 has no place in the seven-bit year offset, so it packs as 0, which lies
    // below any nonzero minimum date.
    if (d.year() < 1980)
        return 0;
    const quint32 date = quint32(d.year() - 1980) << 9 | quint32(d.month()) << 5 | quint32(d.day());
    const quint32 time = quint32(t.hour()) << 11 | quint32(t.minute()) << 5 | quint32(t.second() / 2);
    return date << 16 | time;
}

bool versionWithin(const files::FileVersion& version, const FileSignature& s)
{
    // With no version bounds and no languages the version resource is never consulted, so even a
    // file without one passes.
    if (s.minVersion.isEmpty() && s.maxVersion.isEmpty() && s.languages.isEmpty())
        return true;
    // A file without a version resource shows neither a version nor a language to check.
    if (!version.found)
        return false;
    const std::optional<files::FileVersion> min = ParseFileVersion(s.minVersion),
                                            max = ParseFileVersion(s.maxVersion);
    // A bound that does not parse refuses the file rather than being ignored.
    if ((!s.minVersion.isEmpty() && (!min || files::CompareVersions(version, *min) < 0))
        || (!s.maxVersion.isEmpty() && (!max || files::CompareVersions(version, *max) > 0)))
        return false;
    // A language-neutral file serves every language.
    return s.languages.isEmpty() || version.language == 0 || s.languages.contains(version.language);
}

// Whether the file `name` of the open folder meets the signature but for its name. The
// file is opened without waiting (a pipe put at its name does not hold the search up)
// and only a regular file is read.
bool meetsSignatureIn(int folderFd, const QByteArray& name, const FileSignature& s)
{
    // O_NOFOLLOW makes a link at the name fail to open, so nothing is read through a link here.
    const files::FileHandle opened(
        ::openat(folderFd, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC));
    struct stat status {};
    if (!opened || ::fstat(opened.get(), &status) != 0 || !S_ISREG(status.st_mode))
        return false;
    const qint64 size = status.st_size;
    // Both size bounds are inclusive; an absent bound sets no limit.
    if ((s.minSize && size < *s.minSize) || (s.maxSize && size > *s.maxSize))
        return false;
    if (s.minDate || s.maxDate) {
        const quint32 date = dosDateTime(QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec));
        if ((s.minDate && date < *s.minDate) || (s.maxDate && date > *s.maxDate))
            return false;
    }
    // The version resource is read only when a version or language is asked for, which spares
    // parsing every candidate.
    if (s.minVersion.isEmpty() && s.maxVersion.isEmpty() && s.languages.isEmpty())
        return true;
    QFile image;
    // The FileHandle keeps ownership of the descriptor, so QFile must not close it.
    if (!image.open(opened.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return false;
    return versionWithin(files::ReadFileVersion(image), s);
}

} // namespace

std::optional<FileSignature> ReadFileSignature(Database& db, const QString& signature)
{
    if (!db.tableExists(QStringLiteral("Signature")))
        return std::nullopt;
    const QVector<Record> rows =
        db.select(QStringLiteral("SELECT `FileName`, `MinVersion`, `MaxVersion`, `MinSize`, `MaxSize`, `MinDate`, "
                                 "`MaxDate`, `Languages` FROM `Signature` WHERE `Signature` = ?"),
                  Record::of({signature}));
    if (rows.isEmpty())
        return std::nullopt;
    const Record& r = rows.first();
    FileSignature s;
    // "SHORT~1.EXE|Long Name.exe" yields two names; empty parts are dropped.
    for (const QString& name : r.text(1).split(QLatin1Char('|')))
        if (!name.isEmpty())
            s.names.append(name);
    s.minVersion = r.text(2);
    s.maxVersion = r.text(3);
    // A null column becomes nullopt, keeping a missing bound apart from a bound of 0.
    auto number = [&](int field) -> std::optional<qint64> {
        if (r.isNull(field))
            return std::nullopt;
        return r.integer(field);
    };
    s.minSize = number(4);
    s.maxSize = number(5);
    if (const auto d = number(6))
        s.minDate = quint32(*d);
    if (const auto d = number(7))
        s.maxDate = quint32(*d);
    // Entries that are not numbers or exceed 0xFFFF are dropped, not refused.
    for (const QString& id : r.text(8).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint language = id.trimmed().toUInt(&ok);
        if (ok && language <= 0xFFFF)
            s.languages.append(quint16(language));
    }
    return s;
}

bool HasSignatureName(const QString& fileName, const FileSignature& signature)
{
    for (const QString& name : signature.names)
        if (fileName.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool MeetsSignature(const SearchedPlace& file, const FileSignature& s)
{
    return meetsSignatureIn(file.folder.get(), file.name, s);
}

QString FindSignedFile(const SearchedPlace& folder, int depth, const FileSignature& signature)
{
    QString found;
    // Returning true from the callback ends the walk, leaving `found` as the first match.
    EachFolderToDepth(folder, depth, [&](int folderFd, const QString& native) {
        QStringList names;
        for (const QByteArray& name : files::NamesIn(folderFd))
            if (HasSignatureName(QFile::decodeName(name), signature))
                names.append(QFile::decodeName(name));
        // Sorting makes the first match independent of the order the folder lists its names.
        std::sort(names.begin(), names.end());
        for (const QString& name : names) {
            const QString path = native + QLatin1Char('/') + name;
            const QByteArray encoded = QFile::encodeName(name);
            struct stat status {};
            if (::fstatat(folderFd, encoded.constData(), &status, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            // A link is looked at where it leads, by the rule of every searched place.
            const bool meets = S_ISLNK(status.st_mode)
                ? [&] {
                      const std::optional<SearchedPlace> place = ReachSearchable(path);
                      return place && MeetsSignature(*place, signature);
                  }()
                : meetsSignatureIn(folderFd, encoded, signature);
            if (meets) {
                found = path;
                return true;
            }
        }
        return false;
    });
    return found;
}

} // namespace tarn::installer
