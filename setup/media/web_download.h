// Downloads one web media archive over HTTP or HTTPS.
//
// A HEAD request gives the size (a server that refuses HEAD is asked with GET alone), a
// GET fetches the body into "<target>.part", which becomes the target only when the
// whole file has arrived. With resume set, a partial file of more than 2048 bytes is
// continued from 2048 bytes before its end, provided the server answers 206 with a
// matching Content-Range; a 200 reply starts the file over. The request carries the
// validator kept beside the partial file (If-Range), so a server whose file changed
// sends the new one whole; the 2048 bytes fetched again must be those the partial file
// ends with, so a changed file from a server that named no version, or ignored it,
// starts the download over too (and a note says why). A transfer that breaks is
// tried again a few times from where it stopped. Certificates are always verified, and
// only http and https are followed. One run at a time downloads a target: a second run
// finds the first one's lock (download_lock.h) and fails at once, saying so.
//
// There is one path: the Windows suite first tried the system's URL monikers and cache,
// which Linux has no counterpart for; the system proxy settings it would have used are
// the http_proxy/https_proxy variables, which apply when no proxy host is given.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace tarn::setup {

struct ProxySettings {
    QString host; // empty: no proxy of our own
    int port = 80;
    QString user;
    QString password;
};

// (percentage, text) -> false to cancel. Called for each block of data received and,
// while no data arrives, at least every quarter of a second, so a cancel takes effect
// within a second whatever the server does.
using DownloadProgressCallback = std::function<bool(int percentage, const QString& text)>;

struct DownloadRequest {
    QString url;
    QString targetFile; // native path; its folder must exist
    ProxySettings proxy;
    bool resume = false;
    DownloadProgressCallback progress;
    QString bytesReceivedText = QStringLiteral("bytes received");
    int attempts = 3;             // transfers per URL before it counts as failed
    int connectTimeoutMs = 30000; // to reach the server or proxy
    int stallTimeoutMs = 60000;   // no byte for this long ends a transfer
};

enum class DownloadOutcome { Done, Failed, Cancelled };

// A file as the system knows it (device and inode), whatever its name leads to later.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

struct DownloadResult {
    DownloadOutcome outcome = DownloadOutcome::Failed;
    long httpStatus = 0; // the last reply's status, 0 when none came
    QString message;     // why it failed, for the trace log; never holds credentials
    QStringList notes;   // files found beside the target that were set aside, and why
    // The file that was downloaded and named as the target: whoever may change the
    // target's folder can put something else at its name afterwards.
    std::optional<FileIdentity> file;
    // Another run holds the download of the same target: nothing was fetched or touched.
    bool anotherRunDownloading = false;
    bool ok() const { return outcome == DownloadOutcome::Done; }
};

DownloadResult DownloadFile(const DownloadRequest& request);

// Tries each URL in turn with the same request until one succeeds or the user cancels.
// When all fail, the message holds one line per address: the address with its user and
// password masked, and why it failed.
DownloadResult DownloadFromMirrors(const QStringList& urls, DownloadRequest request);

// The address as the trace log may show it: the user name and password the download
// library reads in it masked ("***@"), its host, port, path and query readable. An
// address the library cannot read, or that is refused as unclear, has everything up to
// its last "@" masked.
QString AddressWithCredentialsMasked(const QString& url);

// A proxy setting as the trace log may show it: without user or password, which are
// taken to end at its last "@" (a password may hold any character).
QString ProxyWithoutCredentials(const QString& proxy);

// The text with the user name and password of the proxy setting masked ("***") wherever
// the setting, or its credentials alone, appear in it; for a text that quotes it.
QString MaskCredentials(const QString& text, const QString& proxy);

// The same for a download address, with its credentials as AddressWithCredentialsMasked
// finds them.
QString MaskAddressCredentials(const QString& text, const QString& url);

} // namespace tarn::setup
