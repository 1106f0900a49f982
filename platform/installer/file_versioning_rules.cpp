#include "platform/installer/file_versioning_rules.h"

#include <QStringList>

namespace tarn::installer {

namespace {

// Of two files of one version, the one whose language the product needs is favoured;
// a file that already serves a language of the package's file, or two language-neutral
// files, stay. A language-neutral file is one more language: it gives way to a file in
// the product's language and wins over one that is not.
bool languageFavoursPackage(const QList<quint16>& package, quint16 existing, quint16 productLanguage)
{
    if (package.isEmpty())
        return false;
    if (existing == 0)
        return true;
    if (package.contains(existing))
        return false;
    return productLanguage != 0 && package.contains(productLanguage);
}

} // namespace

std::optional<ReinstallMode> ReinstallMode::parse(const QString& letters, QChar* unknown)
{
    ReinstallMode mode;
    for (const QChar letter : letters.isEmpty() ? QStringLiteral("omus") : letters) {
        switch (letter.toLower().unicode()) {
        case 'p': mode.missingOnly = true; break;
        case 'o': mode.older = true; break;
        case 'e': mode.equalOrOlder = true; break;
        case 'd': mode.different = true; break;
        case 'c': mode.checksum = true; break;
        case 'a': mode.all = true; break;
        case 'u': mode.userRegistry = true; break;
        case 'm': mode.machineRegistry = true; break;
        case 's': mode.shortcuts = true; break;
        case 'v': mode.recache = true; break;
        default:
            if (unknown)
                *unknown = letter;
            return std::nullopt;
        }
    }
    return mode;
}

bool ReplacesExistingFile(const ReinstallMode& mode, const PackageFileFacts& package, const ExistingFileFacts& existing,
                          quint16 productLanguage)
{
    if (mode.all)
        return true;
    if (mode.checksum && package.checksummed && !existing.checksumHolds)
        return true;
    // Without a letter that compares, only a missing file comes back.
    if (!mode.older && !mode.equalOrOlder && !mode.different)
        return false;
    if (!package.version)
        return !existing.version && !existing.matchesPackageHash && !existing.userData; // a versioned file wins
    if (!existing.version)
        return true; // the versioned file wins
    const int order = files::CompareVersions(*existing.version, *package.version);
    // A companion comes wherever its parent would, whatever became of the companion
    // itself; only a newer parent on disk keeps it (and d replaces that one too).
    if (package.companion)
        return order <= 0 || mode.different;
    if (order < 0)
        return true;
    if (order > 0)
        return mode.different;
    return mode.equalOrOlder || languageFavoursPackage(package.languages, existing.version->language, productLanguage);
}

std::optional<files::FileVersion> ParseFileVersion(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('.'));
    if (text.trimmed().isEmpty() || parts.size() > 4)
        return std::nullopt;
    quint32 numbers[4] = {0, 0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const uint n = parts[i].toUInt(&ok);
        if (!ok || n > 0xFFFF)
            return std::nullopt;
        numbers[i] = n;
    }
    files::FileVersion version;
    version.found = true;
    version.major = numbers[0];
    version.minor = numbers[1];
    version.release = numbers[2];
    version.build = numbers[3];
    return version;
}

QList<quint16> ParseLanguages(const QString& text)
{
    QList<quint16> languages;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const uint id = part.trimmed().toUInt(&ok);
        if (ok && id != 0 && id <= 0xFFFF && !languages.contains(quint16(id)))
            languages.append(quint16(id));
    }
    return languages;
}

} // namespace tarn::installer
