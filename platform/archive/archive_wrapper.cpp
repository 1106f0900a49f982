/*
 * Wraps the archive library's listing and extraction calls for Qt callers. Each routine converts
 * paths to the file system's byte encoding and builds a PasswordSource whose fallback answer is
 * either the caller's callback or the given password handed out once. It then runs listArchive or
 * extractArchive and turns a nonzero code into text. Listing fills whichever string lists the
 * caller passes, in step, one line per entry. Extraction packs its options and callbacks into an
 * ExtractRequest. A std::bad_alloc is caught and reported as a failure.
 */
#include "platform/archive/archive_wrapper.h"

#include "platform/archive/archive_extractor.h"
#include "platform/archive/archive_library.h"
#include "platform/archive/archive_lister.h"
#include "platform/archive/file_time.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTimeZone>

#include <new>

namespace tarn::archive {

namespace {

// The wrapper's own password answer: the call's password once, then none.
PasswordSource::Ask rememberedPasswordOr(const PasswordCallback& given, const QString& password)
{
    // With a callback, each ask is forwarded to it and its answer converted; a callback that
    // answers nothing means no password.
    if (given) {
        return [given]() -> std::optional<std::string> {
            const std::optional<QString> answer = given();
            if (!answer)
                return std::nullopt;
            return answer->toStdString();
        };
    }
    // Held through a shared pointer so every copy of the lambda uses one slot. The first ask swaps
    // the password out and leaves the slot empty, so password "a" is answered "a" once and then
    // nothing.
    auto remembered = std::make_shared<std::optional<std::string>>(password.toStdString());
    return [remembered]() -> std::optional<std::string> {
        std::optional<std::string> answer;
        answer.swap(*remembered);
        return answer;
    };
}

// Only the three listing codes have their own texts; any other code, including codes that only
// extraction returns, gets the general open failure text.
QString listingFailureText(int code)
{
    switch (code) {
    case VAQ_ERROR_NOT_FOUND:
        return QString::fromLatin1(kArchiveNotFoundText);
    case VAQ_ERROR_ILLEGAL_NAME:
        return QString::fromLatin1(kIllegalWildcardPathText);
    case VAQ_ERROR_CANNOT_OPEN:
        return QString::fromLatin1(kArchiveCannotBeOpenedText);
    default:
        return QString::fromLatin1(kGeneralOpenFailureText);
    }
}

// A null pointer stands for a list the caller did not ask for and is skipped.
void emptyEach(std::initializer_list<QStringList*> lists)
{
    for (QStringList* list : lists) {
        if (list)
            list->clear();
    }
}

QString longTimeFormatWithoutZone(const QLocale& locale)
{
    // A DOS time has no zone; the locale's long format may name one ("t").
    QString format = locale.timeFormat(QLocale::LongFormat);
    // Every 't' is removed, then the leftover space is trimmed from the ends, e.g. "HH:mm:ss t"
    // becomes "HH:mm:ss".
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

} // namespace

QString ArchiveErrorText(int code)
{
    // Code 5 gives "#5".
    return QLatin1Char('#') + QString::number(code);
}

QString ArchiveEntryDateText(quint64 fileTime)
{
    // The FILETIME becomes Unix seconds, is read as UTC and is then shown in the machine's zone.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(unixSecondsFromFileTime(fileTime), QTimeZone::utc()).toLocalTime();
    // A DOS date holds 1980 to 2107, a DOS time seconds in steps of two.
    QDate date = local.date();
    QTime time = local.time();
    // Out-of-range dates are pinned to the DOS ends: before 1980 to midnight of 1980-01-01, after
    // 2107 to 23:59:58 on 2107-12-31.
    if (!date.isValid() || date.year() < 1980) {
        date = QDate(1980, 1, 1);
        time = QTime(0, 0);
    } else if (date.year() > 2107) {
        date = QDate(2107, 12, 31);
        time = QTime(23, 59, 58);
    }
    // Odd seconds round down, e.g. 10:15:37 becomes 10:15:36.
    time = QTime(time.hour(), time.minute(), time.second() / 2 * 2);
    const QLocale locale;
    return locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(time, longTimeFormatWithoutZone(locale));
}

bool ListArchiveFiles(const QString& archive, const QString& password, QString& errorText, QStringList* names,
    QStringList* attributes, QStringList* firstSizes, QStringList* secondSizes, QStringList* dates,
    const PasswordCallback& passwordCallback)
{
    // Cleared first, so a success leaves it empty.
    errorText.clear();
    try {
        // Emptied before listing, so a failure code also leaves the lists empty.
        emptyEach({ names, attributes, firstSizes, secondSizes, dates });
        PasswordSource source(password.toStdString(), rememberedPasswordOr(passwordCallback, password));
        std::vector<ListedEntry> entries;
        // A nonzero code is a failure; entries gathered before it are not copied out.
        if (const int code = listArchive(QFile::encodeName(archive).toStdString(), source, entries)) {
            errorText = listingFailureText(code);
            return false;
        }
        // Each requested list gets one line per entry in the same order, so index i in every list
        // names the same entry.
        for (const ListedEntry& entry : entries) {
            if (names)
                names->append(QString::fromStdString(entry.name));
            if (attributes)
                attributes->append(QString::number(entry.attributes));
            if (firstSizes)
                firstSizes->append(QString::number(entry.size));
            if (secondSizes)
                secondSizes->append(QStringLiteral("0"));
            if (dates)
                dates->append(ArchiveEntryDateText(entry.fileTime));
        }
        return true;
    } catch (const std::bad_alloc&) {
        // An allocation failure midway could leave lists partly filled, so they are emptied again.
        emptyEach({ names, attributes, firstSizes, secondSizes, dates });
        errorText = QString::fromLatin1(kGeneralOpenFailureText);
        return false;
    }
}

bool ExtractArchiveFiles(const QString& archive, const QString& password, const QString& targetFolder, bool modeFlag,
    bool overwriteAll, QString& errorText, const QStringList* fileList, const ProgressCallback& progressCallback,
    const OverwriteCallback& overwriteCallback, const FileCallback& fileCallback,
    const PasswordCallback& passwordCallback, QString* failureReason)
{
    // Both outputs are cleared first, so a success leaves them empty.
    errorText.clear();
    if (failureReason)
        failureReason->clear();
    try {
        ExtractRequest request;
        request.archivePath = QFile::encodeName(archive).toStdString();
        request.targetFolder = QFile::encodeName(targetFolder).toStdString();
        // modeFlag false flattens every entry to its last path part.
        request.withoutPaths = !modeFlag;
        // Without a file list every entry is wanted. The extraction's check before
        // writing reads the archive through as a listing would, so it stands for
        // the listing (with the listing's own password answer) instead of a third
        // pass over the archive.
        PasswordSource listingSource(password.toStdString(), rememberedPasswordOr(passwordCallback, password));
        // Any file list, even an empty one, selects entries by name and leaves checkPassword
        // unset.
        if (fileList) {
            std::vector<std::string> wanted;
            wanted.reserve(static_cast<size_t>(fileList->size()));
            for (const QString& name : *fileList)
                wanted.push_back(name.toStdString());
            request.wantedNames = std::move(wanted);
        } else {
            // listingSource lives on this frame until extractArchive returns, so the pointer stays
            // valid for the whole call.
            request.checkPassword = &listingSource;
        }
        // A separate source has its own remembered answer, so the given password is handed out
        // once for each pass.
        PasswordSource source(password.toStdString(), rememberedPasswordOr(passwordCallback, password));
        request.password = &source;
        if (progressCallback) {
            // The callback is captured by reference, which holds because the library call finishes
            // before this function returns.
            request.progress = [&progressCallback](const std::string& name, int64_t done, int64_t total) {
                return progressCallback(QString::fromStdString(name), done, total);
            };
        }
        if (fileCallback)
            request.fileDone = fileCallback;
        if (overwriteCallback) {
            request.overwrite = overwriteCallback;
        } else {
            // The default answer looks only at overwriteAll and ignores the question's sizes and
            // times.
            request.overwrite = [overwriteAll](const OverwriteQuestion&) {
                return overwriteAll ? VAQ_OVERWRITE_REPLACE : VAQ_OVERWRITE_KEEP;
            };
        }
        std::string reason;
        request.failureReason = &reason;
        bool unreadable = false;
        if (const int code = extractArchive(request, &unreadable)) {
            // An archive packed with a coder this library lacks cannot be opened, however
            // late that coder shows: its later entries say so as its first would.
            const bool cannotOpen = unreadable || code == VAQ_ERROR_CANNOT_OPEN;
            // The listing's text is used only without a file list and when the archive could not
            // be opened or read. Code VAQ_ERROR_CANNOT_OPEN with no list gives the
            // cannot-be-opened text, but with a list it gives "#" and the code.
            errorText = !fileList && cannotOpen ? listingFailureText(code) : ArchiveErrorText(code);
            if (failureReason)
                *failureReason = QString::fromStdString(reason);
            return false;
        }
        return true;
    } catch (const std::bad_alloc&) {
        // Here failureReason stays cleared.
        errorText = ArchiveErrorText(VAQ_ERROR_GENERAL);
        return false;
    }
}

} // namespace tarn::archive
