#include "platform/installer/file_signature.h"

#include "platform/files/file_version.h"
#include "platform/installer/search_places.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace tarn::installer {

namespace {

// "1.2.3.4" as the four numbers of a file version; missing parts are 0. nullopt for a
// text that is no version.
std::optional<files::FileVersion> signatureVersion(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (parts.size() > 4)
        return std::nullopt;
    quint32 numbers[4] = {};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        numbers[i] = parts[i].toUInt(&ok);
        if (!ok || numbers[i] > 0xFFFF)
            return std::nullopt;
    }
    return files::FileVersion{true, numbers[0], numbers[1], numbers[2], numbers[3], 0};
}

// The modification time as DOS packs it: the date in the high word, the time (in two
// seconds) in the low one, local time as DOS kept it.
quint32 dosDateTime(const QDateTime& when)
{
    const QDateTime local = when.toLocalTime();
    const QDate d = local.date();
    const QTime t = local.time();
    if (d.year() < 1980)
        return 0;
    const quint32 date = quint32(d.year() - 1980) << 9 | quint32(d.month()) << 5 | quint32(d.day());
    const quint32 time = quint32(t.hour()) << 11 | quint32(t.minute()) << 5 | quint32(t.second() / 2);
    return date << 16 | time;
}

bool versionWithin(const files::FileVersion& version, const FileSignature& s)
{
    if (s.minVersion.isEmpty() && s.maxVersion.isEmpty() && s.languages.isEmpty())
        return true;
    // A file without a version resource shows neither a version nor a language to check.
    if (!version.found)
        return false;
    const std::optional<files::FileVersion> min = signatureVersion(s.minVersion),
                                            max = signatureVersion(s.maxVersion);
    if ((!s.minVersion.isEmpty() && (!min || files::CompareVersions(version, *min) < 0))
        || (!s.maxVersion.isEmpty() && (!max || files::CompareVersions(version, *max) > 0)))
        return false;
    // A language-neutral file serves every language.
    return s.languages.isEmpty() || version.language == 0 || s.languages.contains(version.language);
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
    for (const QString& name : r.text(1).split(QLatin1Char('|')))
        if (!name.isEmpty())
            s.names.append(name);
    s.minVersion = r.text(2);
    s.maxVersion = r.text(3);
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

bool MeetsSignature(const QString& nativeFile, const FileSignature& s)
{
    const QFileInfo info(nativeFile);
    if (!info.isFile())
        return false;
    const qint64 size = info.size();
    if ((s.minSize && size < *s.minSize) || (s.maxSize && size > *s.maxSize))
        return false;
    if (s.minDate || s.maxDate) {
        const quint32 date = dosDateTime(info.lastModified());
        if ((s.minDate && date < *s.minDate) || (s.maxDate && date > *s.maxDate))
            return false;
    }
    return versionWithin(files::ReadFileVersion(nativeFile), s);
}

QString FindSignedFile(const QString& nativeFolder, int depth, const FileSignature& signature)
{
    for (const QString& folder : FoldersToDepth(nativeFolder, depth)) {
        const QDir dir(folder);
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name)) {
            const QString file = dir.filePath(name);
            if (HasSignatureName(name, signature) && IsSearchable(file) && MeetsSignature(file, signature))
                return file;
        }
    }
    return {};
}

} // namespace tarn::installer
