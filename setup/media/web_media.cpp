/*
 * Fetches media blocks into the data folder and registers the "Web Media Block" command that
 * describes them. The command stores the mirror URLs, archive path and password in the run's
 * shared WebMediaBackEnd, and a later fetch reads what it last stored. FetchWebMedia first picks
 * the data folder (in cache mode 2, under the engine cache root), then FetchWebMediaBlock skips a
 * block whose marker file exists, or else copies the offline block or gets the archive (from a
 * local copy or a download) and extracts it. Extraction failures are retried and may lead to a
 * fresh download. A completed block gets its marker, and failures raise WebMediaError with a
 * message-table text.
 */
#include "setup/media/web_media.h"
#include "setup/engine/script_check.h"
#include "setup/fileutil/path_text.h"

#include "setup/engine/command_call.h"
#include "setup/engine/command_table.h"
#include "setup/engine/language_file.h"
#include "setup/engine/script_variables.h"
#include "setup/fileutil/file_utilities.h"
#include "setup/media/media_files.h"
#include "setup/media/media_workers.h"
#include "setup/media/retry_forms.h"
#include "setup/media/partial_file.h"

#include "platform/files/below_folder.h"
#include "platform/paths/native_files.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace tarn::setup {

namespace {

// Indexes passed to ctx.messages.text for the captions, progress texts and failure messages of a
// fetch.
enum MediaText {
    CopyFailedText = 12,
    DownloadingText = 13,
    DownloadFailedText = 14,
    ExtractingText = 15,
    ExtractFailedText = 16,
    PercentCompleteText = 21,
    BytesReceivedText = 22,
};

// An unset script variable reads as empty, so callers treat a missing variable and an empty one
// alike.
QString variable(EngineContext& ctx, const char* name)
{
    const QString n = QString::fromLatin1(name);
    return ctx.ScriptVariables.VariableExists(n) ? ctx.ScriptVariables.GetVariableValue(n) : QString();
}

// Keeps an empty path empty instead of converting it.
QString nativeOrEmpty(const QString& windowsPath)
{
    return windowsPath.isEmpty() ? QString() : NativePath(windowsPath);
}


// The marker that says a block was fetched counts only as a regular file of this
// account's own, not a link: anything else in its place is no proof of a fetch.
bool hasFetchMarker(const QString& marker)
{
    const QString native = NativePath(marker);
    // An empty native path gives no status, so it counts as no marker.
    const std::optional<struct stat> status = native.isEmpty() ? std::nullopt : paths::EntryAt(native);
    return status && S_ISREG(status->st_mode) && status->st_uid == ::geteuid();
}

// Makes the marker as an empty file in its folder, opened without following a link at
// the folder's name or its own: whatever else is found there is removed first. Empty
// when it was written, else why not.
QString writeFetchMarker(const QString& marker)
{
    const QString native = NativePath(marker);
    if (native.isEmpty())
        return QStringLiteral("no such folder");
    QString failure;
    // Refuse means the folder must already exist; FetchWebMediaBlock creates the block folder just
    // before calling this.
    std::optional<files::PlaceBelow> place = paths::PlaceOf(native, files::MissingFolders::Refuse, &failure);
    if (!place)
        return failure;
    const int folder = place->folder.get();
    const QByteArray& name = place->name;
    // Any entry that is not this account's regular file is unlinked so openat creates a new one.
    // unlinkat with flag 0 removes no folder, and a folder left there makes the open fail with its
    // error text.
    if (!hasFetchMarker(marker))
        ::unlinkat(folder, name.constData(), 0);
    // O_NOFOLLOW refuses a link at the name, and O_NONBLOCK keeps the open from waiting on a FIFO,
    // which the fstat check then rejects. Nothing is written: the file's existence is the marker.
    const int fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    struct stat status {};
    if (fd < 0)
        failure = QString::fromLocal8Bit(std::strerror(errno));
    else if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        failure = QStringLiteral("it is not a regular file");
    // The descriptor is closed whether or not the checks passed.
    if (fd >= 0)
        ::close(fd);
    return failure;
}

// Three passes of EmptyFolder come first, then the folder itself is removed if it is empty.
// Failures are not reported.
void removeBlockFolder(const QString& blockFolder)
{
    for (int pass = 0; pass < 3; ++pass)
        EmptyFolder(blockFolder, true);
    const QString native = NativePath(blockFolder);
    if (!native.isEmpty())
        paths::RemoveEmptyFolderAt(native, nullptr);
}

// The message-table text becomes the error's message, so callers need no code after a call.
[[noreturn]] void raiseFetchError(EngineContext& ctx, int text)
{
    throw WebMediaError(ctx.messages.text(text));
}

// One line per reason: a download from several mirrors gives one for each address.
void traceLine(EngineContext& ctx, const QString& line)
{
    ctx.services().WriteTraceLog(line);
    // A silent run shows no box: whoever started it reads why on standard error.
    if (ctx.run.SilentMode)
        std::fprintf(stderr, "%s\n", qUtf8Printable(line));
}

// Each non-empty line of the worker's failure is traced with the prefix, e.g. "Download of B1: "
// followed by one mirror's reason. A null worker traces nothing.
void traceFailure(EngineContext& ctx, const QString& what, const MediaWorker* worker)
{
    if (!worker)
        return;
    for (const QString& reason : worker->failure().split(u'\n', Qt::SkipEmptyParts))
        traceLine(ctx, what + QStringLiteral(": ") + reason);
}

// The block's name as the progress captions show it.
QString shownName(const QString& block)
{
    return RemoveTrailingBackslash(block);
}

// Copies the setup folder's "data\" folder into the data folder, passing COPYWEBLOCK and the SFX
// file only when they are set. A cancel raises at once. A failure is traced and the block folder
// is removed before raising.
void copyOfflineMedia(EngineContext& ctx, const QString& dataFolder, const QString& blockFolder)
{
    CopyMediaParams params;
    params.source = NativePath(AddTrailingBackslash(ctx.run.SetupFolder) + QStringLiteral("data\\"));
    params.target = NativePath(dataFolder);
    params.copyWebBlock = nativeOrEmpty(variable(ctx, "COPYWEBLOCK"));
    const QString sfx = variable(ctx, "SFXPATH") + variable(ctx, "SFXFILE");
    if (!variable(ctx, "SFXFILE").isEmpty())
        params.sfxFile = nativeOrEmpty(GetLongPathName(sfx));
    params.percentCompleteText = ctx.messages.text(PercentCompleteText);
    std::unique_ptr<MediaWorker> worker = std::make_unique<CopyMedia>(ctx.services(), std::move(params));
    if (RunMediaWorker(ctx, worker))
        raiseFetchError(ctx, CopyFailedText);
    if (!worker->succeeded()) {
        traceFailure(ctx, QStringLiteral("Offline media"), worker.get());
        removeBlockFolder(blockFolder);
        raiseFetchError(ctx, CopyFailedText);
    }
}

// The archive downloaded, as the system knows it.
FileIdentity downloadArchive(EngineContext& ctx, WebMediaBackEnd& media, const QString& block)
{
    for (;;) {
        GrabMediaParams params;
        params.urls = media.urls;
        params.target = NativePath(media.archivePath);
        params.proxy = media.proxy;
        params.resume = media.resume;
        params.caption = ctx.messages.text(DownloadingText) + shownName(block);
        params.bytesReceivedText = ctx.messages.text(BytesReceivedText);
        auto grab = std::make_unique<GrabMedia>(ctx.services(), std::move(params));
        // The raw pointer reads GrabMedia's own result after ownership moves into the base-class
        // pointer.
        GrabMedia* grabber = grab.get();
        std::unique_ptr<MediaWorker> worker = std::move(grab);
        if (RunMediaWorker(ctx, worker))
            raiseFetchError(ctx, DownloadFailedText);
        if (worker->succeeded() && grabber->downloaded())
            return *grabber->downloaded();
        traceFailure(ctx, QStringLiteral("Download of ") + shownName(block), worker.get());
        // There is no system download path here, so the proxy form is the one to ask.
        if (ctx.run.SilentMode || !media.forms)
            raiseFetchError(ctx, DownloadFailedText);
        const std::optional<ProxySettings> proxy = media.forms->askProxy(ctx, media.proxy);
        if (!proxy)
            raiseFetchError(ctx, DownloadFailedText);
        media.proxy = *proxy;
    }
}

// Removes the archive together with its partial and validator files, so the next download cannot
// continue the old one. Failures are ignored.
void deleteDownload(const QString& archivePath)
{
    const QString native = NativePath(archivePath);
    if (native.isEmpty())
        return;
    paths::RemoveFileAt(native, nullptr);
    paths::RemoveFileAt(PartialFile::partialPathFor(native), nullptr);
    paths::RemoveFileAt(PartialFile::validatorPathFor(native), nullptr);
}

// An empty block name needs no URL; a named block needs parameter 2. The returned text is the
// check error, and nullopt means the call is valid.
std::optional<QString> checkWebMediaBlock(CheckCall& call)
{
    const QString name = call.param(1);
    if (!IsValidFileName(name))
        return QStringLiteral("Web Media Block name must be a legal file name");
    if (!name.isEmpty() && call.param(2).isEmpty())
        return QStringLiteral("Web Media Block must have at least one download URL");
    return std::nullopt;
}

} // namespace

// Created on first use and kept in the context, so every caller shares one state for the whole
// run.
WebMediaBackEnd& WebMediaOf(EngineContext& ctx)
{
    if (!ctx.webMedia)
        ctx.webMedia = std::make_shared<WebMediaBackEnd>();
    return *ctx.webMedia;
}

// Keeps the engine busy for the whole fetch, including a nested fresh download.
void FetchWebMedia(EngineContext& ctx, const QString& block)
{
    const EngineBusyScope busy(ctx);
    WebMediaBackEnd& media = WebMediaOf(ctx);
    // In cache mode 2 the data folder becomes the cache root for ALLUSERS plus the revision code,
    // e.g. root "C:\Cache\" and revision "R1" give "C:\Cache\R1\". The comparison ignores case
    // because these are Windows-form paths.
    if (ctx.lists.cacheMode == 2 && media.engineCacheRoot) {
        const QString folder = AddTrailingBackslash(media.engineCacheRoot(ScriptTextToBool(variable(ctx, "ALLUSERS"))))
            + variable(ctx, "REVISIONCODE") + u'\\';
        ctx.run.DataFolder = folder;
        if (media.previousCacheFolder.isEmpty()) {
            media.previousCacheFolder = folder;
        } else if (media.previousCacheFolder.compare(folder, Qt::CaseInsensitive) != 0) {
            // ALLUSERS changed since the last fetch: what was fetched moves along.
            const QStringList subFolders = ListSubFolders(media.previousCacheFolder, false);
            for (qsizetype i = subFolders.size() - 1; i >= 0; --i) {
                const QString name = ExtractFileName(subFolders.at(i));
                CopyFolderTree(NativePath(subFolders.at(i)), NativePath(folder + name), true);
            }
            media.previousCacheFolder = folder;
        }
    }
    FetchWebMediaBlock(ctx, block);
}

// When REMOVE is true nothing is fetched. Because the block name ends in a backslash, the marker
// lies inside the block folder: data "D:\Data\", block "B1\" and revision "R1" give
// "D:\Data\B1\R1". A folder without the marker is emptied and fetched again.
void FetchWebMediaBlock(EngineContext& ctx, const QString& block)
{
    if (ScriptTextToBool(variable(ctx, "REMOVE")))
        return;
    WebMediaBackEnd& media = WebMediaOf(ctx);
    const QString dataFolder = AddTrailingBackslash(ctx.run.DataFolder);
    const QString blockFolder = dataFolder + block;
    const QString marker = blockFolder + variable(ctx, "REVISIONCODE");
    if (DirectoryExistsAnsi(blockFolder)) {
        if (hasFetchMarker(marker))
            return;
        for (int pass = 0; pass < 3; ++pass)
            EmptyFolder(blockFolder, true);
    }

    if (block.compare(QLatin1String("OFFLINE\\"), Qt::CaseInsensitive) == 0) {
        copyOfflineMedia(ctx, dataFolder, blockFolder);
    } else {
        // A local archive is looked for by the archive's file name in SFXPATH, else EXEDIR. One
        // that failed before is matched upper-cased, so case is ignored, and is skipped in favour
        // of a download.
        QString localFolder = variable(ctx, "SFXPATH");
        if (localFolder.isEmpty())
            localFolder = variable(ctx, "EXEDIR");
        const QString candidate = AddTrailingBackslash(localFolder) + ExtractFileName(media.archivePath);
        const bool useLocal = FileExistsAnsi(candidate) && !media.failedLocalArchives.contains(candidate.toUpper());
        std::optional<FileIdentity> downloaded;
        // Stays empty when the local copy is used. A download's identity goes on to the
        // extraction.
        if (!useLocal)
            downloaded = downloadArchive(ctx, media, block);

        // What reads as a wrong password is tried again at once, up to ten times in a
        // row; the same reason each time is written once, with the number of attempts.
        QString lastReason;
        int alike = 0;
        // Writes a summary only when the same reason came more than once, then starts a new count.
        const auto endAlike = [&] {
            if (alike > 1)
                traceLine(ctx, QStringLiteral("Extraction of %1: the same again, %2 attempts in all")
                                   .arg(shownName(block))
                                   .arg(alike));
            lastReason.clear();
            alike = 0;
        };
        for (int passwordFailures = 0;;) {
            ExtractMediaParams params;
            params.archive = NativePath(useLocal ? candidate : media.archivePath);
            params.password = media.archivePassword;
            params.target = NativePath(dataFolder);
            params.tempParent = NativePath(GetTempFolder());
            params.keepArchive = useLocal;
            params.downloaded = downloaded;
            params.caption = ctx.messages.text(ExtractingText) + shownName(block);
            params.percentCompleteText = ctx.messages.text(PercentCompleteText);
            params.copyWebBlock = nativeOrEmpty(variable(ctx, "COPYWEBLOCK"));
            params.mediaFiles = ctx.lists.MediaFileList;
            auto extract = std::make_unique<ExtractMedia>(ctx.services(), std::move(params));
            ExtractMedia* extractor = extract.get();
            std::unique_ptr<MediaWorker> worker = std::move(extract);
            const bool cancelled = RunMediaWorker(ctx, worker);
            if (!cancelled && worker->succeeded()) {
                // A success without the block's folder is only traced, and the marker is still
                // written below.
                if (extractor->blockFolderMissing())
                    ctx.services().WriteTraceLog(QStringLiteral("The archive ") + ExtractFileName(media.archivePath)
                        + QStringLiteral(" holds no folder ") + shownName(block)
                        + QStringLiteral(": nothing of the block was placed there"));
                break;
            }
            const bool passwordError = !cancelled && extractor->passwordError();
            // A failure that is not a password error, or that has a new reason, is traced in full
            // and starts a new count. A repeated password reason only adds to the count.
            if (!passwordError || worker->failure() != lastReason) {
                endAlike();
                traceFailure(ctx, QStringLiteral("Extraction of ") + shownName(block), worker.get());
                lastReason = worker->failure();
            }
            ++alike;
            removeBlockFolder(blockFolder);
            // Every failure removes the block folder. Password errors 1 to 9 retry at once; the
            // tenth, and any later one in this call, goes on to the form, since the count is never
            // reset.
            if (passwordError && ++passwordFailures < 10)
                continue;
            endAlike();
            // A cancel, a silent run or a run without forms ends the fetch.
            if (cancelled || ctx.run.SilentMode || !media.forms)
                raiseFetchError(ctx, ExtractFailedText);
            const ExtractRetryChoice choice = media.forms->askExtract(ctx);
            if (choice == ExtractRetryChoice::Cancel)
                raiseFetchError(ctx, ExtractFailedText);
            if (choice == ExtractRetryChoice::ExtractAgain)
                continue;
            // The count lasts for the whole run: requests 1 to 3 are allowed and the fourth
            // raises.
            if (++media.freshDownloads > kMaxFreshDownloads)
                raiseFetchError(ctx, ExtractFailedText);
            // A failed local copy is recorded so the next pass downloads instead. A failed
            // download is deleted.
            if (useLocal)
                media.failedLocalArchives << candidate.toUpper();
            else
                deleteDownload(media.archivePath);
            // A fresh copy: nothing of the old download is continued.
            media.resume = false;
            // Sets resume back to true when this call leaves, even if the nested fetch throws, so
            // only this fresh download starts from the beginning.
            struct ResumeAgain {
                WebMediaBackEnd& media;
                ~ResumeAgain() { media.resume = true; }
            } resumeAgain{media};
            // The nested call picks the data folder again and writes the marker itself, so this
            // call returns without writing it.
            FetchWebMedia(ctx, block);
            return;
        }
    }

    // A marker that cannot be written is only traced, so the block will be fetched again on the
    // next call.
    ForceDirectoriesAnsi(blockFolder);
    const QString failure = writeFetchMarker(marker);
    if (!failure.isEmpty())
        ctx.services().WriteTraceLog(QStringLiteral("The fetch marker could not be written: ") + marker
                                     + QStringLiteral(": ") + failure);
}

void FetchCommandMedia(EngineContext& ctx, const QString& block)
{
    // Outside cache mode 2, or with an empty media field, nothing is fetched.
    if (ctx.lists.cacheMode != 2 || block.isEmpty())
        return;
    // A failure passes on to the command loop: the run ends through the error report
    // with the script error's exit code, never as a run that went to its end.
    FetchWebMedia(ctx, block);
}

namespace {

void runWebMediaBlock(CommandCall& call)
{
    EngineContext& ctx = call.ctx;
    WebMediaBackEnd& media = WebMediaOf(ctx);
    QString urls = call.expanded(2);
    // Line ends are unified before splitting, e.g. "a\r\nb\rc" gives three URLs, and empty lines
    // are dropped.
    urls.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    media.urls = urls.split(u'\n', Qt::SkipEmptyParts);
    const QString block = call.param(1);
    // Uses the data folder as it is when the command runs.
    media.archivePath = AddTrailingBackslash(ctx.run.DataFolder) + block + QStringLiteral(".7zip");
    // The block's own stored password, else the one stored for "offline".
    QString stored = LookupMediaPassword(ctx.lists, block);
    if (stored.isEmpty())
        stored = LookupMediaPassword(ctx.lists, QStringLiteral("offline"));
    media.archivePassword = UnscrambleMediaPassword(stored);
}

} // namespace

void AddWebMediaCommands(CommandTable& table)
{
    // Registers the command with checkWebMediaBlock as its check.
    AddCommand(table, "Web Media Block", runWebMediaBlock, {CheckRule::customCheck(checkWebMediaBlock)});
}

} // namespace tarn::setup
