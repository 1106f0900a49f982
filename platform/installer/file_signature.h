// File signatures of the installer's searches (Signature table): the name a sought file
// has and what its version, size, date and languages must be, so that a search finds the
// file it means and not another of the same name.
#pragma once

#include "platform/installer/msi_database.h"
#include "platform/installer/search_places.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::installer {

struct FileSignature {
    QStringList names; // the short and the long form of FileName
    QString minVersion, maxVersion;
    std::optional<qint64> minSize, maxSize;
    std::optional<quint32> minDate, maxDate; // date and time packed as DOS keeps them
    QList<quint16> languages;
};

// The signature's row; nullopt when the signature is no file signature (then it names a
// folder, or a registry or INI value).
std::optional<FileSignature> ReadFileSignature(Database& db, const QString& signature);

// Whether the file a search reached meets the signature but for its name: version with
// language, size, date. Only a regular file can, read without waiting on a pipe.
bool MeetsSignature(const SearchedPlace& file, const FileSignature& signature);

// Whether a file name is one of the signature's names (without regard to case, as Windows
// compares them).
bool HasSignatureName(const QString& fileName, const FileSignature& signature);

// The first file of the signature in the folder or its subfolders down to `depth`
// levels (native paths); empty when there is none.
QString FindSignedFile(const SearchedPlace& folder, int depth, const FileSignature& signature);

} // namespace tarn::installer
