// The workers that bring installation data into place: the extraction of an
// "Extract 7Zip Archive" command, the download, extraction and copy of media blocks.
// Each runs on the engine's worker pattern and works on private copies of its
// parameters; only its progress reaches the rest of the program, through a sink the
// engine can cut off when it gives a worker up.
#pragma once

#include "setup/engine/worker.h"
#include "setup/media/web_download.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <optional>
#include <mutex>

namespace tarn::setup {

class EngineServices;
struct EngineContext;

// SetProgressStatus for a worker thread, until the engine disconnects it.
class MediaProgressSink {
public:
    explicit MediaProgressSink(EngineServices* services) : m_services(services) {}
    void report(const QString& text, qint64 position);
    void disconnect();

private:
    std::mutex m_lock;
    EngineServices* m_services;
};

// An archive's progress: done × 100 div total + 1, at most 100; an empty archive is
// complete.
int ArchivePercentage(qint64 done, qint64 total);

class MediaWorker : public Worker {
public:
    explicit MediaWorker(EngineServices& services) : m_sink(&services) {}
    bool succeeded() const { return m_succeeded.load(); }
    // Why it failed, for the trace log.
    QString failure() const;
    // What it found on its way and set aside, one trace-log line each.
    QStringList notes() const;
    void disconnectProgress() { m_sink.disconnect(); }

protected:
    // Reports progress (maximum 100, minimum 0); false once the worker was asked to stop.
    bool progress(const QString& text, int percentage);
    void fail(const QString& why);
    void note(const QString& line);

    std::atomic<bool> m_succeeded{false};

private:
    MediaProgressSink m_sink;
    mutable std::mutex m_failureLock;
    QString m_failure;
    QStringList m_notes;
};

struct DirectExtractParams {
    QString archive; // native
    QString target;  // native
    QString password;
    bool modeFlag = false;
    bool overwriteAll = false;
    QString percentCompleteText = QStringLiteral("% complete");
};

// "Extract 7Zip Archive".
class DirectExtractMedia : public MediaWorker {
public:
    DirectExtractMedia(EngineServices& services, DirectExtractParams params)
        : MediaWorker(services), m_params(std::move(params)) {}
    QString errorText() const { return m_errorText; }

protected:
    void Execute() override;

private:
    DirectExtractParams m_params;
    QString m_errorText;
};

struct GrabMediaParams {
    QStringList urls;
    QString target; // native
    ProxySettings proxy;
    bool resume = true;
    QString caption; // "Downloading Web Media: " and the block
    QString bytesReceivedText = QStringLiteral("bytes received");
};

// Downloads a media archive from the first mirror that serves it.
class GrabMedia : public MediaWorker {
public:
    GrabMedia(EngineServices& services, GrabMediaParams params) : MediaWorker(services), m_params(std::move(params)) {}
    // The archive downloaded, once the worker succeeded.
    std::optional<FileIdentity> downloaded() const { return m_downloaded; }

protected:
    void Execute() override;

private:
    GrabMediaParams m_params;
    std::optional<FileIdentity> m_downloaded;
};

struct ExtractMediaParams {
    QString archive;       // native
    QString password;
    QString target;        // the data folder, native
    QString tempParent;    // native folder the private extraction folder is made in
    bool keepArchive = false;
    // The file the download wrote, when the archive was downloaded: only that very file
    // is extracted, whatever else another account may have put at its name.
    std::optional<FileIdentity> downloaded;
    QString caption;       // "Extracting Web Media: " and the block
    QString percentCompleteText = QStringLiteral("% complete");
    QString copyWebBlock;  // COPYWEBLOCK, native; empty when not set
    QStringList mediaFiles; // block, path inside the block (Windows form), target folder, ...
};

// Extracts a media archive into a private folder, places the files the script lists
// and moves the rest below the data folder in a folder named after the block.
class ExtractMedia : public MediaWorker {
public:
    ExtractMedia(EngineServices& services, ExtractMediaParams params) : MediaWorker(services), m_params(std::move(params)) {}
    bool passwordError() const { return m_passwordError.load(); }
    // The archive held no folder named after its block, so nothing of it was moved.
    bool blockFolderMissing() const { return m_blockFolderMissing.load(); }

protected:
    void Execute() override;

private:
    bool distribute(const QString& blockFolder);

    ExtractMediaParams m_params;
    std::atomic<bool> m_passwordError{false};
    std::atomic<bool> m_blockFolderMissing{false};
};

struct CopyMediaParams {
    QString source;      // the data folder beside the setup program, native
    QString target;      // the data folder, native
    QString copyWebBlock; // native; empty when not set
    QString sfxFile;      // the self-extracting package, native; empty when none
    QString percentCompleteText = QStringLiteral("% complete");
};

// Copies the offline media beside the setup program into the data folder. The media
// stay where they are: the folder may be a disc or the product's shipped folder.
class CopyMedia : public MediaWorker {
public:
    CopyMedia(EngineServices& services, CopyMediaParams params) : MediaWorker(services), m_params(std::move(params)) {}

protected:
    void Execute() override;

private:
    CopyMediaParams m_params;
};

// How long a worker has to end in order after a cancel before the wait gives it up.
inline constexpr int kMediaWatchdogMs = 15000;

// Runs a media worker as RunWorker does, and when the user cancels gives it the
// watchdog's time to end; a worker still running then is abandoned (its progress cut
// off, its thread left to end on its own) and `worker` is reset. True when the user
// cancelled.
bool RunMediaWorker(EngineContext& ctx, std::unique_ptr<MediaWorker>& worker);

} // namespace tarn::setup
