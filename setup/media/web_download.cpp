#include "setup/media/web_download.h"

#include "setup/media/curl_library.h"
#include "setup/media/download_lock.h"
#include "setup/media/download_progress.h"
#include "setup/media/mirror_address.h"
#include "setup/media/partial_file.h"
#include "setup/media/proxy_choice.h"

#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

namespace tarn::setup {
namespace {

// A resumed download starts this far before the end of the partial file, so a tail
// written badly when the last transfer broke off is fetched again.
constexpr qint64 kResumeOverlap = 2048;
constexpr auto kQuietReportInterval = std::chrono::milliseconds(250);
constexpr long kReceiveBufferBytes = 256 * 1024;

// The download library's functions; loaded before any download's first use of them.
const CurlLibrary& Curl()
{
    return *LoadCurlLibrary();
}

struct CurlDeleter {
    void operator()(CURL* curl) const { Curl().easyCleanup(curl); }
    void operator()(curl_slist* list) const { Curl().slistFreeAll(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlList = std::unique_ptr<curl_slist, CurlDeleter>;

// "bytes first-last/total" of a 206 reply.
struct ContentRange {
    qint64 first = -1;
    qint64 total = 0; // 0 when the server gave "*"
};

std::optional<ContentRange> ParseContentRange(const QByteArray& value)
{
    const QByteArray text = value.trimmed();
    if (!text.startsWith("bytes "))
        return std::nullopt;
    const QByteArray spec = text.mid(6).trimmed();
    const qsizetype dash = spec.indexOf('-');
    const qsizetype slash = spec.indexOf('/');
    if (dash <= 0 || slash < dash)
        return std::nullopt;
    bool ok = false;
    ContentRange range;
    range.first = spec.left(dash).toLongLong(&ok);
    if (!ok || range.first < 0)
        return std::nullopt;
    const QByteArray total = spec.mid(slash + 1);
    if (total != "*") {
        range.total = total.toLongLong(&ok);
        if (!ok || range.total <= range.first)
            return std::nullopt;
    }
    return range;
}

// Where a GET continues the partial file: from offset (0: the whole file), with what
// the partial file holds from there on (which a range reply must repeat, unless it names
// the version asked for) and that version (If-Range; empty when none is known).
struct ResumePoint {
    qint64 offset = 0;
    QByteArray overlap;
    QByteArray version;
};

// One GET (or HEAD) with everything its callbacks need.
class Transfer {
public:
    Transfer(const DownloadRequest& request, DownloadProgressMeter& meter)
        : m_request(request), m_meter(meter)
    {
    }

    bool cancelled() const { return m_cancelled; }
    bool rangeMismatch() const { return m_rangeMismatch; }
    // The bytes a resumed download fetched again are not those the partial file ends
    // with: the server's file is another one now.
    bool overlapDiffers() const { return m_overlapDiffers; }
    bool fileFailed() const { return m_fileFailed; }
    // The last reply asked for the proxy's credentials (Proxy-Authenticate).
    bool proxyAsked() const { return m_proxyAsked; }
    // Where the file ends by this reply's own headers; -1 when they do not say.
    qint64 expectedEnd() const { return m_expectedEnd; }

    CURLcode head(CURL* curl, long& status)
    {
        Curl().easySetopt(curl, CURLOPT_NOBODY, 1L);
        Curl().easySetopt(curl, CURLOPT_FAILONERROR, 0L);
        const CURLcode code = Curl().easyPerform(curl);
        Curl().easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        return code;
    }

    CURLcode get(CURL* curl, PartialFile& file, const ResumePoint& from, long& status)
    {
        m_curl = curl;
        m_file = &file;
        m_offset = from.offset;
        m_overlap = from.overlap;
        m_version = from.version;
        const qint64 offset = from.offset;
        Curl().easySetopt(curl, CURLOPT_NOBODY, 0L);
        Curl().easySetopt(curl, CURLOPT_HTTPGET, 1L);
        Curl().easySetopt(curl, CURLOPT_FAILONERROR, 1L);
        const QByteArray range = QByteArray::number(offset) + '-';
        Curl().easySetopt(curl, CURLOPT_RANGE, offset > 0 ? range.constData() : nullptr);
        Curl().easySetopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::onData);
        Curl().easySetopt(curl, CURLOPT_WRITEDATA, this);
        CURLcode code = Curl().easyPerform(curl);
        Curl().easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
        if (code == CURLE_OK && !m_bodyStarted && !startBody())
            code = CURLE_WRITE_ERROR; // an empty body still replaces what lay in the file
        // A range that ends within the overlap: the server's file is shorter than the
        // partial file, so it is not the file that was being fetched.
        if (code == CURLE_OK && m_overlapSeen < m_overlap.size()) {
            m_overlapDiffers = true;
            code = CURLE_WRITE_ERROR;
        }
        Curl().easySetopt(curl, CURLOPT_RANGE, nullptr);
        return code;
    }

    static int onProgress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* transfer = static_cast<Transfer*>(self);
        if (transfer->m_cancelled)
            return 1;
        if (std::chrono::steady_clock::now() - transfer->m_lastReport >= kQuietReportInterval)
            transfer->report();
        return transfer->m_cancelled ? 1 : 0;
    }

private:
public:
    static size_t onHeader(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<Transfer*>(self);
        const QByteArray line(data, static_cast<qsizetype>(size * count));
        const QByteArray lower = line.toLower();
        if (line.startsWith("HTTP/")) {
            // A new reply, after a redirect or a 100.
            transfer->m_contentRange.reset();
            transfer->m_etag.clear();
            transfer->m_lastModified.clear();
            transfer->m_proxyAsked = false;
        } else if (lower.startsWith("content-range:")) {
            transfer->m_contentRange = ParseContentRange(line.mid(14));
        } else if (lower.startsWith("etag:")) {
            transfer->m_etag = line.mid(5).trimmed();
        } else if (lower.startsWith("last-modified:")) {
            transfer->m_lastModified = line.mid(14).trimmed();
        } else if (lower.startsWith("proxy-authenticate:")) {
            transfer->m_proxyAsked = true;
        }
        return size * count;
    }

private:
    static size_t onData(char* data, size_t size, size_t count, void* self)
    {
        auto* transfer = static_cast<Transfer*>(self);
        const size_t length = size * count;
        if (!transfer->m_bodyStarted && !transfer->startBody())
            return 0;
        if (!transfer->overlapMatches(data, length))
            return 0;
        if (!transfer->m_file->write(data, length)) {
            transfer->m_fileFailed = true;
            return 0;
        }
        transfer->m_meter.addBlock(static_cast<qint64>(length));
        transfer->report();
        return transfer->m_cancelled ? 0 : length;
    }

    // Whether the block, as far as it falls in the overlap, repeats the partial file.
    bool overlapMatches(const char* data, size_t length)
    {
        const qint64 compared = qMin<qint64>(m_overlap.size() - m_overlapSeen, static_cast<qint64>(length));
        if (compared <= 0)
            return true;
        if (std::memcmp(data, m_overlap.constData() + m_overlapSeen, static_cast<size_t>(compared)) != 0) {
            m_overlapDiffers = true;
            return false;
        }
        m_overlapSeen += compared;
        return true;
    }

    // Decides, once the reply's headers are in, where its body goes in the file.
    bool startBody()
    {
        m_bodyStarted = true;
        long status = 0;
        Curl().easyGetinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
        curl_off_t length = -1;
        Curl().easyGetinfo(m_curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        qint64 start = 0;
        if (status == 206) {
            if (!m_contentRange || m_contentRange->first != m_offset) {
                m_rangeMismatch = true;
                return false;
            }
            start = m_offset;
            // A reply that names the version asked for vouches for the rest: the bytes
            // fetched again then replace a tail written badly when the last transfer
            // broke off. Otherwise (no version, or one the server did not heed) they
            // must repeat the partial file's end.
            if (!m_version.isEmpty() && replyVersion() == m_version)
                m_overlap.clear();
            if (m_contentRange->total > 0)
                m_expectedEnd = m_contentRange->total;
            else if (length >= 0)
                m_expectedEnd = start + length;
        } else {
            m_overlap.clear(); // the whole file again: nothing to compare
            if (length >= 0)
                m_expectedEnd = length;
        }
        if (m_expectedEnd >= 0)
            m_meter.setTotal(m_expectedEnd);
        m_meter.setReceived(start);
        if (!m_file->startAt(start)) {
            m_fileFailed = true;
            return false;
        }
        m_file->setValidator(replyVersion());
        return true;
    }

    // The version this reply names: a weak ETag cannot ask for a range of the same
    // version, so the date then serves.
    QByteArray replyVersion() const
    {
        return !m_etag.isEmpty() && !m_etag.startsWith("W/") ? m_etag : m_lastModified;
    }

    void report()
    {
        m_lastReport = std::chrono::steady_clock::now();
        if (m_request.progress && !m_request.progress(m_meter.percentage(), m_meter.text()))
            m_cancelled = true;
    }

    const DownloadRequest& m_request;
    DownloadProgressMeter& m_meter;
    CURL* m_curl = nullptr;
    PartialFile* m_file = nullptr;
    qint64 m_offset = 0;
    QByteArray m_overlap;
    QByteArray m_version;
    qint64 m_overlapSeen = 0;
    bool m_overlapDiffers = false;
    qint64 m_expectedEnd = -1;
    std::optional<ContentRange> m_contentRange;
    QByteArray m_etag;
    QByteArray m_lastModified;
    bool m_proxyAsked = false;
    bool m_bodyStarted = false;
    bool m_cancelled = false;
    bool m_rangeMismatch = false;
    bool m_fileFailed = false;
    std::chrono::steady_clock::time_point m_lastReport = std::chrono::steady_clock::now();
};

// The transfer library's own words for the last failure of a transfer, when it has
// more to say than its error code.
struct ErrorBuffer {
    char text[CURL_ERROR_SIZE] = {};
};

// ifRange: the validator of the version a resumed download continues; a server whose
// file has changed since answers with the whole new file instead of the range.
CurlList Configure(CURL* curl, const DownloadRequest& request, const QByteArray& url, Transfer& transfer,
    ErrorBuffer& errors, const QByteArray& ifRange = QByteArray())
{
    errors.text[0] = '\0';
    Curl().easySetopt(curl, CURLOPT_ERRORBUFFER, errors.text);
    Curl().easySetopt(curl, CURLOPT_URL, url.constData());
    Curl().easySetopt(curl, CURLOPT_USERAGENT, "Mozilla/3.0 (compatible)");
    CurlList headers(Curl().slistAppend(nullptr, "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*"));
    if (!ifRange.isEmpty())
        headers.reset(Curl().slistAppend(headers.release(), ("If-Range: " + ifRange).constData()));
    Curl().easySetopt(curl, CURLOPT_HTTPHEADER, headers.get());
    Curl().easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    Curl().easySetopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl().easySetopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    Curl().easySetopt(curl, CURLOPT_MAXREDIRS, 10L);
    Curl().easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    Curl().easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    Curl().easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Bigger blocks: fewer writes and progress reports on a fast line.
    Curl().easySetopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    Curl().easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeoutMs));
    Curl().easySetopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().easySetopt(curl, CURLOPT_LOW_SPEED_TIME, qMax(1L, static_cast<long>(request.stallTimeoutMs / 1000)));
    Curl().easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    Curl().easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    Curl().easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
    Curl().easySetopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    Curl().easySetopt(curl, CURLOPT_HEADERDATA, &transfer);
    // Exactly the proxy chosen, or none: "" keeps the library from reading the proxy
    // variables itself, and an empty no-proxy list from exempting hosts a second time.
    const ProxyChoice proxy = ChooseProxy(request.url, request.proxy);
    Curl().easySetopt(curl, CURLOPT_PROXY, proxy.address.toUtf8().constData());
    Curl().easySetopt(curl, CURLOPT_NOPROXY, "");
    Curl().easySetopt(curl, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
    if (proxy.used() && !request.proxy.host.isEmpty()) {
        if (!request.proxy.user.isEmpty()) {
            Curl().easySetopt(curl, CURLOPT_PROXYUSERNAME, request.proxy.user.toUtf8().constData());
            Curl().easySetopt(curl, CURLOPT_PROXYPASSWORD, request.proxy.password.toUtf8().constData());
        }
    }
    return headers;
}

DownloadResult Finish(PartialFile& file, DownloadOutcome outcome, long status, const QString& message)
{
    // What arrived stays for a later resume, which continues it only while the server
    // has the same file. An empty leftover is of no use.
    if (file.size() == 0)
        file.discard();
    else
        file.close();
    return {outcome, status, message, {}, {}, false};
}

// The library quotes a proxy setting it cannot parse whole ("Unsupported proxy syntax in
// '...'"), credentials included: they are masked before the text reaches a log, and
// the address's own as well.
QString CurlMessage(CURLcode code, const ErrorBuffer& errors, const DownloadRequest& request)
{
    const QString detail = QString::fromUtf8(errors.text).trimmed();
    const QString text = detail.isEmpty() ? QString::fromUtf8(Curl().easyStrerror(code)) : detail;
    return MaskAddressCredentials(MaskCredentials(text, ChooseProxy(request.url, request.proxy).address), request.url);
}

// The proxy a request goes through, as the trace log may name it; empty for none.
QString ProxyOf(const DownloadRequest& request)
{
    return ChooseProxy(request.url, request.proxy).shown;
}

// A proxy that wants other credentials answers 407, to the request itself (plain
// HTTP) or to the tunnel it was asked for (HTTPS); some proxies answer 401 with a
// Proxy-Authenticate header instead.
bool ProxyRefusedCredentials(CURL* curl, const DownloadRequest& request, long status, const Transfer& transfer)
{
    long connectStatus = 0;
    Curl().easyGetinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectStatus);
    return status == 407 || connectStatus == 407 || connectStatus == 401
        || (status == 401 && transfer.proxyAsked() && !ProxyOf(request).isEmpty());
}

QString ProxyRefusal(const DownloadRequest& request)
{
    return QStringLiteral("The proxy ") + ProxyOf(request) + QStringLiteral(" refused the user name or password");
}

// An error status; through a proxy, which one: it may be the proxy's own answer (some
// answer 401 to wrong credentials).
QString StatusMessage(const DownloadRequest& request, long status)
{
    const QString proxy = ProxyOf(request);
    return QStringLiteral("The server answered %1").arg(status)
        + (proxy.isEmpty() ? QString() : QStringLiteral(" (through the proxy ") + proxy + u')');
}

// Transfer errors after which the same server may well deliver the rest.
bool WorthRetrying(CURLcode code)
{
    switch (code) {
    case CURLE_PARTIAL_FILE:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
        return true;
    default:
        return false;
    }
}


DownloadResult downloadInto(PartialFile& file, const DownloadRequest& request)
{
    if (!file.open(request.resume))
        return {DownloadOutcome::Failed, 0, file.error(), {}, {}, false};

    CurlHandle curl(Curl().easyInit());
    if (!curl)
        return Finish(file, DownloadOutcome::Failed, 0, QStringLiteral("Cannot start the download"));
    DownloadProgressMeter meter(request.bytesReceivedText);
    const QByteArray url = request.url.toUtf8();

    // The size first. A failed HEAD leaves the decision to the GET; a server that
    // refuses the method gets the GET alone.
    long status = 0;
    ErrorBuffer errors;
    {
        Transfer head(request, meter);
        const CurlList headers = Configure(curl.get(), request, url, head, errors);
        head.head(curl.get(), status);
        if (head.cancelled())
            return Finish(file, DownloadOutcome::Cancelled, status, QStringLiteral("Cancelled"));
        if (ProxyRefusedCredentials(curl.get(), request, status, head))
            return Finish(file, DownloadOutcome::Failed, status, ProxyRefusal(request));
        const bool methodRefused = status == 405 || status == 501;
        if (status >= 400 && !methodRefused)
            return Finish(file, DownloadOutcome::Failed, status, StatusMessage(request, status));
        curl_off_t length = -1;
        Curl().easyGetinfo(curl.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        if (status < 300 && !methodRefused && length > 0)
            meter.setTotal(length);
    }

    bool resume = request.resume;
    QString message = QStringLiteral("No transfer was tried");
    for (int attempt = 1; attempt <= qMax(1, request.attempts); ++attempt) {
        const qint64 held = file.size();
        // A partial file is continued only while the server has the same file: the
        // request names its version when the server gave one (a changed file then comes
        // whole), and the bytes before its end, fetched again, must be the same.
        qint64 offset = resume && held > kResumeOverlap ? held - kResumeOverlap : 0;
        QByteArray overlap = offset > 0 ? file.bytesFrom(offset) : QByteArray();
        if (overlap.size() != kResumeOverlap) {
            offset = 0; // nothing to compare with: the file comes whole
            overlap.clear();
        }
        const ResumePoint from {offset, overlap, offset > 0 ? file.validator() : QByteArray()};
        meter.setReceived(offset);
        Transfer get(request, meter);
        const CurlList headers = Configure(curl.get(), request, url, get, errors, from.version);
        status = 0;
        const CURLcode code = get.get(curl.get(), file, from, status);
        if (get.cancelled())
            return Finish(file, DownloadOutcome::Cancelled, status, QStringLiteral("Cancelled"));
        if (get.fileFailed())
            return Finish(file, DownloadOutcome::Failed, status, file.error());
        if (get.overlapDiffers()) {
            file.noteNotContinued(QStringLiteral("the %1 bytes before its end differ from the server's: its file has changed")
                                      .arg(kResumeOverlap));
            message = QStringLiteral("The server's file changed during the download");
            resume = false;
            continue;
        }
        if (ProxyRefusedCredentials(curl.get(), request, status, get))
            return Finish(file, DownloadOutcome::Failed, status, ProxyRefusal(request));
        if (get.rangeMismatch() || (code == CURLE_HTTP_RETURNED_ERROR && status == 416 && offset > 0)) {
            // The server's idea of the rest does not fit the partial file: start over.
            file.noteNotContinued(status == 416
                    ? QStringLiteral("the server refused the range from byte %1 (416)").arg(offset)
                    : QStringLiteral("the server's reply to the range from byte %1 does not fit it").arg(offset));
            message = QStringLiteral("The server did not continue the partial download");
            resume = false;
            continue;
        }
        if (code == CURLE_HTTP_RETURNED_ERROR)
            return Finish(file, DownloadOutcome::Failed, status, StatusMessage(request, status));
        if (code == CURLE_OK) {
            if (get.expectedEnd() >= 0 && file.size() != get.expectedEnd()) {
                message = QStringLiteral("The download ended after %1 of %2 bytes").arg(file.size()).arg(get.expectedEnd());
                resume = true;
                continue;
            }
            if (!file.commit())
                return Finish(file, DownloadOutcome::Failed, status, file.error());
            return {DownloadOutcome::Done, status, QString(), {}, {}, false};
        }
        message = CurlMessage(code, errors, request);
        if (!WorthRetrying(code))
            return Finish(file, DownloadOutcome::Failed, status, message);
        resume = true; // go on from what this transfer delivered
    }
    return Finish(file, DownloadOutcome::Failed, status,
        message + QStringLiteral(" (gave up after %1 attempts)").arg(qMax(1, request.attempts)));
}

} // namespace

DownloadResult DownloadFile(const DownloadRequest& request)
{
    QString whyNot;
    if (!LoadCurlLibrary(&whyNot))
        return {DownloadOutcome::Failed, 0, whyNot, {}, {}, false};
    const QString refusal = ReadMirrorAddress(request.url).refusal;
    if (!refusal.isEmpty())
        return {DownloadOutcome::Failed, 0, refusal, {}, {}, false};
    // One run at a time writes the partial file.
    DownloadLock lock(request.targetFile);
    const DownloadLock::Outcome locked = lock.acquire();
    if (locked != DownloadLock::Outcome::Held) {
        return {DownloadOutcome::Failed, 0, lock.error(), lock.notes(), {},
            locked == DownloadLock::Outcome::HeldByAnotherRun};
    }
    PartialFile file(request.targetFile);
    DownloadResult result = downloadInto(file, request);
    result.notes = lock.notes() + file.notes();
    if (result.ok())
        result.file = file.identity();
    return result;
}

DownloadResult DownloadFromMirrors(const QStringList& urls, DownloadRequest request)
{
    DownloadResult result {DownloadOutcome::Failed, 0, QStringLiteral("No download address given"), {}, {}, false};
    QStringList failures;
    QStringList notes;
    for (const QString& url : urls) {
        request.url = url;
        result = DownloadFile(request);
        notes << result.notes;
        result.notes = notes;
        if (result.outcome != DownloadOutcome::Failed)
            return result;
        failures << AddressWithCredentialsMasked(url) + QStringLiteral(": ") + MaskAddressCredentials(result.message, url);
        // Another mirror would meet the same run at work.
        if (result.anotherRunDownloading)
            break;
    }
    if (!failures.isEmpty())
        result.message = failures.join(u'\n');
    return result;
}

namespace {

// Where the user name and password of a proxy setting lie: from behind "scheme://" (or the
// start) to its last "@", that "@" included. By hand rather than through a URL parser: a
// proxy setting without a scheme ("user:secret@host:3128"), or one no parser takes
// ("user:pa@ss@host"), has its credentials too.
std::optional<MirrorAddress::Span> FindProxyCredentials(const QString& proxy)
{
    const qsizetype schemeEnd = proxy.indexOf(QLatin1String("://"));
    const qsizetype start = schemeEnd < 0 ? 0 : schemeEnd + 3;
    const qsizetype at = proxy.lastIndexOf(u'@');
    if (at < start)
        return std::nullopt;
    return MirrorAddress::Span {start, at + 1};
}

QString WithCredentialsMasked(const QString& address, const MirrorAddress::Span& span)
{
    return address.left(span.start) + QStringLiteral("***@") + address.mid(span.end);
}

QString MaskSpan(const QString& text, const QString& address, const std::optional<MirrorAddress::Span>& span)
{
    if (!span)
        return text;
    const QString credentials = address.mid(span->start, span->end - span->start);
    QString masked = text;
    masked.replace(address, WithCredentialsMasked(address, *span));
    return masked.replace(credentials, QStringLiteral("***@"));
}

} // namespace

QString ProxyWithoutCredentials(const QString& proxy)
{
    const std::optional<MirrorAddress::Span> span = FindProxyCredentials(proxy);
    return span ? proxy.left(span->start) + proxy.mid(span->end) : proxy;
}

QString AddressWithCredentialsMasked(const QString& url)
{
    const std::optional<MirrorAddress::Span> span = ReadMirrorAddress(url).credentials;
    return span ? WithCredentialsMasked(url, *span) : url;
}

QString MaskCredentials(const QString& text, const QString& proxy)
{
    return MaskSpan(text, proxy, FindProxyCredentials(proxy));
}

QString MaskAddressCredentials(const QString& text, const QString& url)
{
    return MaskSpan(text, url, ReadMirrorAddress(url).credentials);
}

} // namespace tarn::setup
