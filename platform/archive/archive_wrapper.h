// The setup program's two archive routines: every archive it unpacks or lists
// (setup resources, web media, "Extract 7Zip Archive") goes through them. They
// never throw: a failure comes back as false with a text.
#pragma once

#include "platform/archive/overwrite_question.h"
#include "platform/archive/vaq_export.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarn::archive {

// The listing failures' texts; the media workers compare with the third to tell
// a wrong password.
inline constexpr char kArchiveNotFoundText[] = "The archive file was not found";
inline constexpr char kIllegalWildcardPathText[] = "Illegal path used in a wildcard expression";
inline constexpr char kArchiveCannotBeOpenedText[] = "The archive cannot be opened: unsupported archive or incorrect password";
inline constexpr char kGeneralOpenFailureText[] = "General failure opening archive";

// Asked when the given password is missing or wrong: a password, or none.
using PasswordCallback = std::function<std::optional<QString>()>;
// Bytes done and in all over the whole extraction; false stops it. Called when a
// file begins and after every mebibyte.
using ProgressCallback = std::function<bool(const QString& fileName, qint64 bytesDone, qint64 bytesTotal)>;
// After each extracted file; false stops.
using FileCallback = std::function<bool(qint32 entryIndex, qint32 entryCount)>;
// VAQ_OVERWRITE_KEEP (1) or VAQ_OVERWRITE_REPLACE (4); anything else stops.
using OverwriteCallback = std::function<qint32(const OverwriteQuestion&)>;

// Extracts the archive into targetFolder (created when missing). Without a file
// list every entry is extracted, and an archive that cannot be read through (as a
// listing would find, with the password asked as for a listing) gives the
// listing's failure text. modeFlag keeps the entries' folders below the target folder;
// without it every file lands straight in the target folder. Without an overwrite
// callback, existing files are replaced when overwriteAll is set and kept
// otherwise. An extraction failure gives "#" and the library's error code, and in
// failureReason (when given) the entry refused or not written and why.
// Callbacks run on a helper thread while this call waits.
VAQ_EXPORT bool ExtractArchiveFiles(const QString& archive, const QString& password, const QString& targetFolder,
    bool modeFlag, bool overwriteAll, QString& errorText, const QStringList* fileList = nullptr,
    const ProgressCallback& progressCallback = {}, const OverwriteCallback& overwriteCallback = {},
    const FileCallback& fileCallback = {}, const PasswordCallback& passwordCallback = {},
    QString* failureReason = nullptr);

// Lists the archive: each list given is emptied and gets one line per entry, the
// entry's name, its attributes, its size, its stored size (0: not reported) and
// its time, taken to local time in 2-second steps (as a DOS time holds it) and
// written in the locale's short date and long time format. A failure gives one of
// the four texts above. Exported for the library's users; the setup program only extracts.
VAQ_EXPORT bool ListArchiveFiles(const QString& archive, const QString& password, QString& errorText,
    QStringList* names, QStringList* attributes = nullptr, QStringList* firstSizes = nullptr,
    QStringList* secondSizes = nullptr, QStringList* dates = nullptr, const PasswordCallback& passwordCallback = {});

// "#" and the code.
VAQ_EXPORT QString ArchiveErrorText(int code);

// The listing's date text for a FILETIME (UTC), in the current locale.
VAQ_EXPORT QString ArchiveEntryDateText(quint64 fileTime);

} // namespace tarn::archive
