/*
 * Brings installation data into place on worker threads, each step reached from held handles
 * rather than paths. Every worker's Execute reports progress through a sink guarded by a mutex and
 * records its failure and notes under a second lock, so the engine thread can read them while the
 * worker writes. DirectExtractMedia hands the archive library held names for an opened archive and
 * target folder. GrabMedia downloads from mirrors and keeps the identity of the file written.
 * ExtractMedia extracts that very file into a private folder, places the listed files, then moves
 * the rest of the block folder into the data folder. RunMediaWorker starts a worker and polls for
 * a cancel, giving a cancelled worker the watchdog's time before abandoning it.
 */
#include "setup/media/media_workers.h"

#include "platform/archive/archive_wrapper.h"
#include "platform/files/below_folder.h"
#include "platform/files/file_handle.h"
#include "platform/files/held_name.h"
#include "platform/paths/native_files.h"
#include "platform/ui/time_scale.h"
#include "setup/engine/engine_context.h"
#include "setup/media/media_files.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTimer>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// The downloaded archive, opened from its folder's handle without following a link and
// only when it is the very file the download wrote: -1 and why not otherwise.
int openDownloaded(const QString& archive, const FileIdentity& downloaded, QString& whyNot)
{
    QString unreachable;
    // Refuse: a missing folder on the way is not made, and unreachable then says why.
    const std::optional<files::PlaceBelow> place = paths::PlaceOf(archive, files::MissingFolders::Refuse, &unreachable);
    // O_NOFOLLOW makes a link at the name fail with ELOOP, and O_NONBLOCK keeps the open of a pipe
    // put at the name from waiting for a writer.
    const int fd = place ? ::openat(place->folder.get(), place->name.constData(),
                                    O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                         : -1;
    struct stat status {};
    // Device and inode together name the file: a different file renamed to the same name has a
    // different pair and is refused.
    if (fd >= 0 && ::fstat(fd, &status) == 0
        && FileIdentity{static_cast<quint64>(status.st_dev), static_cast<quint64>(status.st_ino)} == downloaded)
        return fd;
    // Built before the close below, which could change errno.
    const QString why = !place                   ? unreachable
        : fd < 0 && errno == ELOOP ? QStringLiteral("it is a link")
        : fd < 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QStringLiteral("it is another file");
    if (fd >= 0)
        ::close(fd);
    whyNot = QStringLiteral("The downloaded archive \"") + archive
        + QStringLiteral("\" is not the file that was downloaded (") + why
        + QStringLiteral("): something else was put at its name, and it is not used");
    return -1;
}

// The folder, made when missing, held open: below the machine root reached from the
// root's handle. Invalid with `why` naming the folder and the reason otherwise.
files::FileHandle makeFolder(const QString& native, QString* why = nullptr)
{
    return paths::OpenFolderAt(native, files::MissingFolders::Make, why);
}

bool isFolderAt(const QString& native)
{
    const std::optional<struct stat> status = paths::EntryAt(native);
    // EntryAt gives no value when nothing is there, so a missing path is not a folder.
    return status && S_ISDIR(status->st_mode);
}

bool existsAt(const QString& native)
{
    return paths::EntryAt(native).has_value();
}

QString percentText(int percentage, const QString& completeText)
{
    // The number goes straight before the text: 42 and "% complete" give "42% complete".
    return QString::number(percentage) + completeText;
}

// The folder below `root` that a relative Windows folder names; root itself when empty.
QString folderInside(const QString& root, const QString& windowsFolder)
{
    QString folder = windowsFolder;
    // Trailing backslashes are dropped so "data\" and "data" name the same folder, and a name of
    // backslashes alone means root itself.
    while (folder.endsWith(u'\\'))
        folder.chop(1);
    // ResolveInside gives empty when the name leaves root; callers take empty as a refusal.
    return folder.isEmpty() ? QDir::cleanPath(root) : ResolveInside(root, folder);
}

} // namespace

void MediaProgressSink::report(const QString& text, qint64 position)
{
    // The lock is held across the call, so once disconnect returns no report can still be reaching
    // the services.
    std::lock_guard guard(m_lock);
    if (m_services)
        m_services->SetProgressStatus(text, position, 100, 0);
}

void MediaProgressSink::disconnect()
{
    std::lock_guard guard(m_lock);
    m_services = nullptr;
}

int ArchivePercentage(qint64 done, qint64 total)
{
    // A total of zero or less counts as complete.
    if (total <= 0)
        return 100;
    // done 0 of 200 gives 1, 199 of 200 gives 100, and 200 of 200 gives 101, which is capped at
    // 100.
    return static_cast<int>(qMin<qint64>(done * 100 / total + 1, 100));
}

QString MediaWorker::failure() const
{
    std::lock_guard guard(m_failureLock);
    return m_failure;
}

void MediaWorker::note(const QString& line)
{
    std::lock_guard guard(m_failureLock);
    m_notes << line;
}

QStringList MediaWorker::notes() const
{
    std::lock_guard guard(m_failureLock);
    return m_notes;
}

bool MediaWorker::progress(const QString& text, int percentage)
{
    // Checked before and after the report, so a stop asked for during the report is returned as
    // false too.
    if (terminated())
        return false;
    m_sink.report(text, percentage);
    return !terminated();
}

void MediaWorker::fail(const QString& why)
{
    std::lock_guard guard(m_failureLock);
    // An empty reason after a stop becomes "Cancelled"; a given reason is kept even after a stop.
    m_failure = terminated() && why.isEmpty() ? QStringLiteral("Cancelled") : why;
    m_succeeded = false;
}

void DirectExtractMedia::Execute()
{
    // The library works by name: it is given the names of the archive and the folder
    // held open here, which reach them whatever happens to their own names meanwhile.
    QString why;
    // m_errorText holds the short text for the script; the failure adds the reason.
    const files::FileHandle target = makeFolder(m_params.target, &why);
    if (!target) {
        m_errorText = QStringLiteral("The target folder could not be made");
        return fail(m_errorText + QStringLiteral(": ") + why);
    }
    bool missing = false;
    const files::FileHandle archive = paths::OpenRegularFileAt(m_params.archive, &why);
    if (!archive) {
        // A missing archive is told apart from one that cannot be opened by the ENOENT text that
        // ends the reason.
        missing = why.endsWith(files::SystemErrorText(ENOENT));
        m_errorText = QString::fromLatin1(missing ? tarn::archive::kArchiveNotFoundText
                                                  : tarn::archive::kArchiveCannotBeOpenedText);
        return fail(m_errorText + QStringLiteral(": ") + why);
    }
    // Returns progress's result to the library: false once the worker was asked to stop.
    const auto onProgress = [this](const QString& file, qint64 done, qint64 total) {
        const int percentage = ArchivePercentage(done, total);
        return progress(fileNameOf(file) + QStringLiteral(", ") + percentText(percentage, m_params.percentCompleteText),
                        percentage);
    };
    // The two counts are ignored; only a stop request ends the extraction here.
    const auto keepGoing = [this](qint32, qint32) { return !terminated(); };
    // Cleared so that an empty text after a failure shows the library gave no text of its own.
    m_errorText.clear();
    QString reason;
    const bool ok = tarn::archive::ExtractArchiveFiles(tarn::files::HeldName(archive.get()), m_params.password,
                                                       tarn::files::HeldName(target.get()), m_params.modeFlag,
                                                       m_params.overwriteAll, m_errorText, nullptr, onProgress, {},
                                                       keepGoing, {}, &reason);
    if (!ok && m_errorText.isEmpty())
        m_errorText = terminated() ? QStringLiteral("Cancelled") : QStringLiteral("The archive could not be extracted");
    // The script gets the error text alone; the failure names the entry and why too.
    if (!ok)
        return fail(reason.isEmpty() ? m_errorText : m_errorText + QStringLiteral(": ") + reason);
    // Set only when every step above got through.
    m_succeeded = true;
}

void GrabMedia::Execute()
{
    if (m_params.target.isEmpty())
        return fail(QStringLiteral("No web media block names the archive"));
    QString why;
    // The download's folder is made before any mirror is tried.
    if (!makeFolder(QFileInfo(m_params.target).path(), &why))
        return fail(QStringLiteral("The folder of the download cannot be made: ") + why);
    DownloadRequest request;
    request.targetFile = m_params.target;
    request.proxy = m_params.proxy;
    request.resume = m_params.resume;
    request.bytesReceivedText = m_params.bytesReceivedText;
    const QString caption = m_params.caption + u'\r';
    // caption is taken by reference; it and request both live until Execute returns. The '\r'
    // parts the caption from the changing text.
    request.progress = [this, &caption](int percentage, const QString& text) {
        return progress(caption + text, percentage);
    };
    const DownloadResult result = DownloadFromMirrors(m_params.urls, request);
    // Notes are kept whether or not the download worked.
    for (const QString& line : result.notes)
        note(line);
    if (!result.ok())
        return fail(result.message);
    // The identity of the file written, for an extraction to check it is extracting that very
    // file.
    m_downloaded = result.file;
    m_succeeded = true;
}

void ExtractMedia::Execute()
{
    // A private folder of our own: the archive's files are never seen, or replaced, by
    // anyone else before they are in place, and a cancel leaves nothing in the data
    // folder but whole files.
    makeFolder(m_params.tempParent);
    QString why;
    const QString temp = MakePrivateFolder(m_params.tempParent, QStringLiteral("vaqmedia-"), &why);
    if (temp.isEmpty())
        return fail(QStringLiteral("No private folder for the extraction could be made: ") + why);
    // Removes the private folder on every return, after a success too, once its files have been
    // moved out.
    struct RemoveOnExit {
        QString folder;
        ~RemoveOnExit() { RemoveTree(folder); }
    } cleanup{temp};
    // The library writes into it by a name that reaches the folder held here.
    const files::FileHandle tempFolder = paths::OpenFolderAt(temp, files::MissingFolders::Refuse, &why);
    if (!tempFolder)
        return fail(QStringLiteral("The private folder for the extraction cannot be opened: ") + why);

    // What is read: the downloaded file itself, held open from here on.
    QString archive = m_params.archive;
    // Declared after cleanup, so it is destroyed first: the archive is closed before the private
    // folder is removed.
    struct CloseOnExit {
        int fd = -1;
        ~CloseOnExit()
        {
            if (fd >= 0)
                ::close(fd);
        }
    } held;
    if (m_params.downloaded) {
        QString whyNot;
        held.fd = openDownloaded(m_params.archive, *m_params.downloaded, whyNot);
        if (held.fd < 0)
            return fail(whyNot);
    } else {
        files::FileHandle local = paths::OpenRegularFileAt(m_params.archive, &why);
        if (!local)
            return fail(QString::fromLatin1(tarn::archive::kArchiveNotFoundText) + QStringLiteral(": ") + why);
        // release hands the descriptor over to held, which closes it.
        held.fd = local.release();
    }
    // From here the archive is read through the held descriptor's name, not through its own path.
    archive = tarn::files::HeldName(held.fd);

    if (!makeFolder(m_params.target, &why))
        return fail(QStringLiteral("The data folder cannot be made: ") + why);
    const QString caption = m_params.caption + u'\r';
    const auto onProgress = [this, &caption](const QString& file, qint64 done, qint64 total) {
        const int percentage = ArchivePercentage(done, total);
        return progress(caption + fileNameOf(file) + QStringLiteral(", ")
                            + percentText(percentage, m_params.percentCompleteText),
                        percentage);
    };
    QString error;
    QString reason;
    // Both flags that DirectExtractMedia takes from its parameters are set here. No keep-going
    // callback is passed, so a stop reaches the extraction through onProgress's result and the
    // check below.
    const bool ok = tarn::archive::ExtractArchiveFiles(archive, m_params.password, tarn::files::HeldName(tempFolder.get()),
                                                       true, true, error,
                                                       nullptr, onProgress, {}, {}, {}, &reason);
    // An archive refused with a reason (a coder this library cannot decode) stays
    // refused whatever password is given.
    m_passwordError = error == QLatin1String(tarn::archive::kArchiveCannotBeOpenedText) && reason.isEmpty();
    if (!ok && error.isEmpty())
        error = QStringLiteral("The archive could not be extracted");
    if (!ok)
        return fail(reason.isEmpty() ? error : error + QStringLiteral(": ") + reason);
    // A stop that came after a complete extraction still ends the worker, as "Cancelled".
    if (terminated())
        return fail({});
    progress(caption + percentText(100, m_params.percentCompleteText), 100);

    const QString archiveName = fileNameOf(m_params.archive);
    if (!m_params.copyWebBlock.isEmpty())
        CopyOpenFileIfSizeDiffers(held.fd, QDir::cleanPath(m_params.copyWebBlock) + u'/' + archiveName);

    // completeBaseName drops the last suffix only: "Data1.7z" gives "Data1", "a.b.7z" gives "a.b".
    const QString block = QFileInfo(m_params.archive).completeBaseName();
    const QString blockFolder = ResolveInside(temp, block);
    if (blockFolder.isEmpty() || !distribute(blockFolder))
        return;
    // A missing block folder is no failure: the listed files were placed and nothing else is
    // moved.
    m_blockFolderMissing = !isFolderAt(blockFolder);
    QString moveFailure;
    // Moved, not copied: the block tree in the private folder is removed after the move.
    if (!m_blockFolderMissing && !CopyFolderTree(blockFolder, folderInside(m_params.target, block), true, &moveFailure))
        return fail(QStringLiteral("The files of ") + block + QStringLiteral(" could not be moved into the data folder: ")
                    + moveFailure);
    // Only now: a failure above leaves the archive for another extraction.
    if (!m_params.keepArchive && !paths::RemoveFileAt(m_params.archive, &why))
        note(QStringLiteral("The extracted archive could not be removed: ") + why);
    m_succeeded = true;
}

bool ExtractMedia::distribute(const QString& blockFolder)
{
    // ResolveInside matched the block without regard to case, so this name may differ in case from
    // the archive's.
    const QString block = QFileInfo(blockFolder).fileName();
    // The list may name one file twice, even in different case: the first entry moves it, and
    // later ones copy from where it went.
    QHash<QString, QString> placed; // lower-cased source -> where it went
    const QStringList& list = m_params.mediaFiles;
    // The list holds triples; i + 2 < size leaves out an unfinished one at the end: with 7 entries
    // i is 0 and 3.
    for (qsizetype i = 0; i + 2 < list.size(); i += 3) {
        if (list.at(i).compare(block, Qt::CaseInsensitive) != 0)
            continue;
        const QString& path = list.at(i + 1);
        const QString source = ResolveInside(blockFolder, path);
        const QString folder = folderInside(m_params.target, list.at(i + 2));
        if (source.isEmpty() || folder.isEmpty()) {
            fail(QStringLiteral("The media file list names a path outside its folder: ") + path);
            return false;
        }
        const QString key = source.toLower();
        const std::optional<struct stat> found = paths::EntryAt(source);
        // The source is gone because an earlier entry of this list moved it.
        const bool placedBefore = !found && placed.contains(key);
        if (!placedBefore && !(found && S_ISREG(found->st_mode))) {
            fail(QStringLiteral("The archive holds no media file ") + path + QStringLiteral(" in ") + block);
            return false;
        }
        // The system's reason for the step that failed ("No space left on device"),
        // which the failing call leaves in errno.
        const auto notPlaced = [this, &path] {
            // Read first, before any other call can change it.
            const int error = errno;
            fail(QStringLiteral("The media file could not be placed: ") + path + QStringLiteral(": ")
                + (error ? QString::fromLocal8Bit(std::strerror(error)) : QStringLiteral("it could not be written")));
            return false;
        };
        // Cleared so a value left by an earlier call is not blamed; a failure that leaves 0 gets
        // the general text.
        errno = 0;
        if (!makeFolder(folder))
            return notPlaced();
        // The file keeps its last Windows name: "sub\a.dat" gives "a.dat", and a path with no
        // backslash is used whole, since lastIndexOf gives -1.
        const QString destination = folder + u'/' + path.mid(path.lastIndexOf(u'\\') + 1);
        // Its result is not checked.
        paths::RemoveFileAt(destination, nullptr);
        errno = 0;
        const bool ok = placedBefore ? CopyFileWhole(placed.value(key), destination, true) : MoveFileWhole(source, destination);
        if (!ok)
            return notPlaced();
        // Where later duplicates of this file copy from.
        placed.insert(key, destination);
    }
    return true;
}

void CopyMedia::Execute()
{
    progress(QStringLiteral("$IGNORE$"), 0);
    QString source = QDir::cleanPath(m_params.source);
    QString offline = ResolveInside(source, QStringLiteral("offline"));
    // Without "offline" in the given folder, its parent is tried: for ".../media/data" that is
    // ".../media", and "mergemod" is then looked for there too.
    if (!isFolderAt(offline)) {
        source = QFileInfo(source).path();
        offline = ResolveInside(source, QStringLiteral("offline"));
    }
    const QString mergeModules = ResolveInside(source, QStringLiteral("mergemod"));

    struct Item {
        QString file;
        QString folder; // where it goes
    };
    QList<Item> items;
    const auto collect = [&](const QString& root, const QString& targetPrefix) {
        if (!isFolderAt(root))
            return;
        for (const QString& relative : FilesBelow(root)) {
            const qsizetype slash = relative.lastIndexOf(u'/');
            // A file "x/y/f.bin" below offline goes to "offline\x\y" in the target; a file at the
            // root goes to the prefix alone.
            QString folder = targetPrefix + (slash < 0 ? QString() : relative.left(slash)).replace(u'/', u'\\');
            items.append({root + u'/' + relative, folderInside(m_params.target, folder)});
        }
    };
    collect(offline, QStringLiteral("offline\\"));
    // Merge modules keep their own folders directly below the target.
    collect(mergeModules, QString());

    for (qsizetype i = 0; i < items.size(); ++i) {
        // With 4 files the steps report 1, 26, 51 and 76.
        const int percentage = static_cast<int>(qMin<qint64>(i * 100 / items.size() + 1, 100));
        if (!progress(QStringLiteral("$IGNORE$"), percentage))
            return fail({});
        const Item& item = items.at(i);
        // An empty folder means the file's path left the target.
        if (item.folder.isEmpty() || !makeFolder(item.folder))
            return fail(QStringLiteral("The folder for ") + item.file + QStringLiteral(" could not be made"));
        const QString name = fileNameOf(item.file);
        progress(name + QStringLiteral(", ") + percentText(percentage, m_params.percentCompleteText), percentage);
        const QString destination = item.folder + u'/' + name;
        // Copied, never moved: the media stay complete for the next installation.
        if (!existsAt(destination))
            CopyFileWhole(item.file, destination, false);
        // The copy's result is not checked; a destination that now exists counts as copied.
        if (!existsAt(destination))
            return fail(QStringLiteral("The file could not be copied: ") + item.file);
    }
    // Done only when both COPYWEBLOCK and the package are set.
    if (!m_params.copyWebBlock.isEmpty() && !m_params.sfxFile.isEmpty())
        CopyFileIfSizeDiffers(m_params.sfxFile, QDir::cleanPath(m_params.copyWebBlock) + u'/' + fileNameOf(m_params.sfxFile));
    m_succeeded = true;
}

bool RunMediaWorker(EngineContext& ctx, std::unique_ptr<MediaWorker>& worker)
{
    // Raised while waiting; a fetch that runs several workers keeps it raised throughout.
    const EngineBusyScope busy(ctx);
    // An interactive wait sleeps until the next window message: this timer makes sure
    // one comes, so a cancel and the watchdog are seen even when nothing else happens.
    std::unique_ptr<QTimer> heartbeat;
    // Only for an interactive wait, which needs an application to run the timer.
    if (!ctx.run.SilentMode && QCoreApplication::instance()) {
        heartbeat = std::make_unique<QTimer>();
        heartbeat->setInterval(kWorkerHeartbeatMs);
        heartbeat->start();
    }
    worker->start();
    bool cancelled = false;
    // Never expires until a cancel sets its time.
    QDeadlineTimer watchdog(QDeadlineTimer::Forever);
    while (!worker->done()) {
        // A cancel state of -1 is taken as the user's cancel; cancelled makes sure the worker is
        // told to stop once and the watchdog started once.
        if (!cancelled && ctx.services().GetCancelState() == -1) {
            cancelled = true;
            worker->terminate();
            watchdog.setRemainingTime(tarn::scaledMs(kMediaWatchdogMs));
        }
        // Silent mode has no message loop, so the wait is a plain wait on the worker with a
        // timeout.
        if (ctx.run.SilentMode)
            worker->waitFor(kWorkerHeartbeatMs);
        else
            WaitForWorker(ctx, worker.get());
        // The worker has had the watchdog's time after the cancel and is still running.
        if (cancelled && watchdog.hasExpired() && !worker->done()) {
            ctx.services().WriteTraceLog(QStringLiteral("A media worker did not stop after the cancel; it is given up"));
            // Cut off first, so the thread left running can no longer reach the services.
            worker->disconnectProgress();
            // release leaves worker empty, as the caller is told.
            Worker::Abandon(std::unique_ptr<Worker>(worker.release()));
            return true;
        }
    }
    // Waits for the thread to end before its notes are read.
    worker->waitUntilFinished();
    for (const QString& line : worker->notes())
        ctx.services().WriteTraceLog(line);
    // True after a cancel even when the worker then ended on its own.
    return cancelled;
}

} // namespace tarn::setup
