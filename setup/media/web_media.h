// Media blocks: the installation data that comes with a web media archive (downloaded
// from mirror addresses, extracted into the data folder) or as the offline block
// "OFFLINE\" (copied from beside the setup program). A block is fetched at most once
// per data folder: a marker file named by the revision code says it is complete.
#pragma once

#include "setup/engine/script_error.h"
#include "setup/media/web_download.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tarn::setup {

class CommandTable;
class RetryForms;
struct EngineContext;

// What the interpreter keeps of web media for the whole run.
struct WebMediaBackEnd {
    QStringList urls;            // mirrors of the block last named
    QString archivePath;         // Windows form
    QString archivePassword;
    bool resume = true;          // continue a partial download
    ProxySettings proxy;         // as last entered in the retry form
    QStringList failedLocalArchives; // upper-cased paths of local copies that failed
    QString previousCacheFolder;
    int freshDownloads = 0;      // fresh downloads asked for from the extraction form
    // The folder (Windows form, trailing backslash) under which products keep their
    // engine caches; the data folder of cache mode 2 lies below it.
    std::function<QString(bool allUsers)> engineCacheRoot;
    RetryForms* forms = nullptr; // who asks the retry questions; null: nobody, as in a silent run
};

WebMediaBackEnd& WebMediaOf(EngineContext& ctx);

// A fresh download chosen from the extraction form is offered at most this often per
// run, so an unattended run whose archive never extracts ends instead of downloading
// for ever.
inline constexpr int kMaxFreshDownloads = 3;

// The three failures of a fetch, with their message-table texts.
class WebMediaError : public ScriptError {
public:
    using ScriptError::ScriptError;
};

// Makes the block's files available in the data folder. Raises WebMediaError.
void FetchWebMedia(EngineContext& ctx, const QString& block);
void FetchWebMediaBlock(EngineContext& ctx, const QString& block);

// For the commands that need a block's files: in cache mode 2 fetches the block of the
// media field (nothing for an empty field). Raises WebMediaError when the fetch failed,
// which ends the run as a script error.
void FetchCommandMedia(EngineContext& ctx, const QString& block);

// "Web Media Block".
void AddWebMediaCommands(CommandTable& table);

} // namespace tarn::setup
