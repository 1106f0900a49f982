#include "platform/archive/archive_wrapper.h"
#include "setup/media/download_lock.h"
#include "setup/media/mirror_address.h"
#include "setup/media/partial_file.h"
#include "setup/media/proxy_choice.h"
#include "setup/media/web_download.h"
#include "tests/setup/media/nginx_server.h"
#include "tests/setup/media/tinyproxy_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace tarn::setup;

namespace {

QByteArray RandomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(27);
    for (char& byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(content), content.size());
}

// A listening socket on 127.0.0.1 that either never answers (the kernel completes the
// connection, nobody reads) or, with `serveShort`, answers every request with a
// Content-Length of 1000 (and the ETag given, if any) and then closes after 100 bytes.
class RawServer {
public:
    explicit RawServer(bool serveShort, QByteArray etag = {})
        : m_etag(std::move(etag))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(m_socket, 8) != 0)
            return;
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        if (serveShort)
            m_thread = std::thread([this] { serve(); });
    }
    ~RawServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_socket);
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/file.bin").arg(m_port); }
    int gets() const { return m_gets; }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd waiting {m_socket, POLLIN, 0};
            if (::poll(&waiting, 1, 50) <= 0)
                continue;
            const int client = ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            QByteArray request;
            char buffer[1024];
            while (!request.contains("\r\n\r\n")) {
                const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
                if (got <= 0)
                    break;
                request.append(buffer, got);
            }
            QByteArray reply("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n");
            if (!m_etag.isEmpty())
                reply += "ETag: " + m_etag + "\r\n";
            reply += "\r\n";
            if (request.startsWith("GET")) {
                ++m_gets;
                reply += QByteArray(100, 'x');
            }
            ::send(client, reply.constData(), reply.size(), MSG_NOSIGNAL);
            ::close(client);
        }
    }

    const QByteArray m_etag;
    int m_socket = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop {false};
    std::atomic<int> m_gets {0};
    std::thread m_thread;
};

class WebDownload : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            qunsetenv(name);
        server = new NginxServer;
        content = RandomBytes(300 * 1024);
        if (server->running())
            server->serve(QStringLiteral("archive.7zip"), content);
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }
    void SetUp() override
    {
        if (!server->running())
            GTEST_SKIP() << "no nginx for the download tests: " << server->skipReason().toStdString();
        request.targetFile = target();
        request.connectTimeoutMs = 5000;
        request.stallTimeoutMs = 5000;
    }

    QString target() const { return m_dir.filePath(QStringLiteral("archive.7zip")); }
    QString partial() const { return PartialFile::partialPathFor(target()); }
    // What an earlier download kept of the version its partial file holds.
    void keepVersion(const QByteArray& validator) { WriteAll(PartialFile::validatorPathFor(target()), validator); }
    // The requests nginx saw since the test began.
    QStringList requests() const { return server->requests().mid(m_requestsBefore); }

    static NginxServer* server;
    static QByteArray content;
    QTemporaryDir m_dir;
    DownloadRequest request;
    int m_requestsBefore = server ? static_cast<int>(server->requests().size()) : 0;
};

NginxServer* WebDownload::server = nullptr;
QByteArray WebDownload::content;

TEST_F(WebDownload, WholeFileArrivesWithHeadThenGetAndProgressToAHundred)
{
    int lastPercentage = -1;
    QString lastText;
    request.url = server->url(QStringLiteral("/files/archive.7zip"));
    request.progress = [&](int percentage, const QString& text) {
        lastPercentage = percentage;
        lastText = text;
        return true;
    };
    const DownloadResult result = DownloadFile(request);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(ReadAll(target()), content);
    EXPECT_FALSE(QFile::exists(partial()));
    EXPECT_EQ(lastPercentage, 100);
    EXPECT_EQ(lastText, QStringLiteral("307,200 bytes received, 100% complete"));
    EXPECT_EQ(requests(), QStringList({"HEAD /files/archive.7zip 200 \"-\"", "GET /files/archive.7zip 200 \"-\""}));
}

TEST_F(WebDownload, ResumeCutsThePartialFileAndAsksForTheRest)
{
    // 5000 bytes held, of which the last 2048 are damaged: they are fetched again.
    QByteArray held = content.left(5000);
    held.replace(2952, 2048, QByteArray(2048, '\0'));
    WriteAll(partial(), held);
    keepVersion(server->etag(QStringLiteral("files"), QStringLiteral("archive.7zip")));
    request.resume = true;
    request.url = server->url(QStringLiteral("/files/archive.7zip"));
    const DownloadResult result = DownloadFile(request);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(result.httpStatus, 206);
    EXPECT_EQ(ReadAll(target()), content);
    EXPECT_TRUE(requests().contains("GET /files/archive.7zip 206 \"bytes=2952-\""));
}

TEST_F(WebDownload, WholeFileAgainWhenResumeCannotContinue)
{
    const QByteArray current = server->etag(QStringLiteral("files"), QStringLiteral("archive.7zip"));
    const struct {
        const char* path;
        qsizetype held;
        bool resume;
        QByteArray version; // kept beside the partial file; empty: none
        const char* get;
        const char* note = nullptr; // why the partial file was dropped, when the trace log says
    } cases[] = {
        {"/files/archive.7zip", 2048, true, current, "GET /files/archive.7zip 200 \"-\""},  // too little to resume
        {"/files/archive.7zip", 9000, false, current, "GET /files/archive.7zip 200 \"-\""}, // resume not asked
        {"/noranges/archive.7zip", 9000, true, current, "GET /noranges/archive.7zip 200 \"bytes=6952-\""}, // 200 to a range
        // The partial file is of another version of the file, or of one nobody knows.
        {"/files/archive.7zip", 9000, true, "\"5f0c1a2b-4b000\"", "GET /files/archive.7zip 200 \"bytes=6952-\""},
        {"/files/archive.7zip", 9000, true, "Mon, 01 Jan 2024 00:00:00 GMT", "GET /files/archive.7zip 200 \"bytes=6952-\""},
        {"/files/archive.7zip", 9000, true, QByteArray(), "GET /files/archive.7zip 200 \"-\""},
        {"/files/archive.7zip", 9000, true, current + "\r\nX-Injected: 1", "GET /files/archive.7zip 200 \"-\""},
        // Longer than the server's file: the range asked for is refused.
        {"/novalidator/archive.7zip", 400 * 1024, true, QByteArray(), "GET /novalidator/archive.7zip 416 \"bytes=407552-\"",
         "was not used, the server refused the range from byte 407552 (416): the download starts over"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.version.toStdString());
        WriteAll(partial(), QByteArray(c.held, 'j'));
        QFile::remove(PartialFile::validatorPathFor(target()));
        if (!c.version.isEmpty())
            keepVersion(c.version);
        QFile::remove(target());
        m_requestsBefore = static_cast<int>(server->requests().size());
        request.resume = c.resume;
        request.url = server->url(QString::fromLatin1(c.path));
        const DownloadResult result = DownloadFile(request);
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        EXPECT_EQ(ReadAll(target()), content);
        EXPECT_TRUE(requests().contains(QString::fromLatin1(c.get))) << requests().join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(PartialFile::validatorPathFor(target()))) << "the download is whole";
        if (c.note) {
            EXPECT_EQ(result.notes, QStringList{"\"" + partial() + "\" " + QString::fromLatin1(c.note)});
        }
    }
}

TEST_F(WebDownload, EachFailedMirrorIsNamedWithItsReasonAndNoPassword)
{
    const QString tls = server->tlsUrl(QStringLiteral("/files/archive.7zip"));
    // The second mirror's password holds what ends an address's host part: it is no
    // address the transfer library can use, and its password is masked all the same.
    QStringList mirrors = {server->url(QStringLiteral("/missing/archive.7zip")).replace("http://", "http://field:s3cret@"),
        QStringLiteral("http://field:Sl/a?s#h@127.0.0.1:1/archive.7zip"), QStringLiteral("http://127.0.0.1:1/archive.7zip")};
    if (!tls.isEmpty())
        mirrors << tls;
    // An "@" after the host holds no credentials: the address is named whole. One behind a
    // port that may be a password's is refused before anything is sent.
    const QString query = server->url(QStringLiteral("/missing/archive.7zip?from=a@b"));
    mirrors << query << QStringLiteral("http://field:1234/pw@127.0.0.1:1/archive.7zip");
    const DownloadResult result = DownloadFromMirrors(mirrors, request);
    EXPECT_EQ(result.outcome, DownloadOutcome::Failed);
    const QStringList lines = result.message.split('\n');
    ASSERT_EQ(lines.size(), mirrors.size()) << result.message.toStdString();
    EXPECT_EQ(lines.at(0),
        server->url(QStringLiteral("/missing/archive.7zip")).replace("http://", "http://***@") + ": The server answered 404");
    EXPECT_TRUE(lines.at(1).startsWith("http://***@127.0.0.1:1/archive.7zip: ")) << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).startsWith("http://127.0.0.1:1/archive.7zip: Failed to connect to 127.0.0.1 port 1"))
        << lines.at(2).toStdString();
    if (!tls.isEmpty()) {
        EXPECT_TRUE(lines.at(3).startsWith(tls + ": SSL certificate problem")) << lines.at(3).toStdString();
    }
    EXPECT_EQ(lines.at(lines.size() - 2), query + ": The server answered 404");
    EXPECT_TRUE(lines.last().startsWith("http://***@127.0.0.1:1/archive.7zip: The address is not clear"))
        << lines.last().toStdString();
    EXPECT_FALSE(result.message.contains("1234/pw")) << result.message.toStdString();
    EXPECT_FALSE(result.message.contains("s3cret"));
    EXPECT_FALSE(result.message.contains("Sl/a")) << result.message.toStdString();
    EXPECT_FALSE(result.message.contains("s#h")) << result.message.toStdString();
}

TEST(ProxyChoice, NoProxyExemptsNamesDomainsAddressesAndRanges)
{
    struct Case {
        const char* host;
        const char* noProxy;
        bool exempt;
    };
    const Case cases[] = {
        {"127.0.0.1", "127.0.0.1", true},
        {"127.0.0.1", "localhost, 127.0.0.0/8", true},
        {"127.0.0.1", "10.0.0.0/8", false},
        {"127.0.0.1", "127.0.0.2", false},
        {"10.1.2.3", "10.1.2.0/23", true},
        {"10.1.4.3", "10.1.2.0/23", false},
        {"mirror.example.com", "example.com", true},
        {"mirror.example.com", ".example.com", true},
        {"example.com", ".example.com", true},
        {"Mirror.Example.COM", "example.com", true},
        {"notexample.com", "example.com", false},
        {"example.com.evil", "example.com", false},
        {"anything", "*", true},
        {"a.b", "x.y,a.b", true},
        {"host", "", false},
        {"::1", "::1", true},
        {"fe80::1", "fe80::/10", true},
        {"2001:db8::1", "fe80::/10", false},
        {"127.0.0.1", "::1", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ExemptFromProxy(QString::fromLatin1(c.host), QString::fromLatin1(c.noProxy)), c.exempt)
            << c.host << " / " << c.noProxy;
}

TEST(AddressWithCredentialsMasked, TheUserAndPasswordAreMaskedWhateverThePasswordHolds)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://user:pw@host:8080/media/Block.7zip", "http://***@host:8080/media/Block.7zip"},
        {"https://user@host/", "https://***@host/"},
        {"user:pw@proxy:3128", "***@proxy:3128"},
        {"http://host/path/Block.7zip", "http://host/path/Block.7zip"},
        {"http://field:Sl/ash@host/Block.7zip", "http://***@host/Block.7zip"},
        {"http://field:Qu?ery@host/Block.7zip", "http://***@host/Block.7zip"},
        {"http://field:Ha#sh@host/Block.7zip", "http://***@host/Block.7zip"},
        {"http://field:Pa55@word@127.0.0.1:18423", "http://***@127.0.0.1:18423"},
        {"http://field:co:lon@host/Block.7zip", "http://***@host/Block.7zip"},
        {"http://field:a/b?c#d@e:f@host:8080/x", "http://***@host:8080/x"},
        // Only what the download library reads as user and password is masked: an "@"
        // after the host leaves the host, port, path and query readable.
        {"http://host/media/@v2/Block.7zip", "http://host/media/@v2/Block.7zip"},
        {"http://127.0.0.1:8080/Small.7zip?from=a@b", "http://127.0.0.1:8080/Small.7zip?from=a@b"},
        {"http://field:pw@127.0.0.1:8080/Small.7zip?from=a@b", "http://***@127.0.0.1:8080/Small.7zip?from=a@b"},
        {"http://field;auth=x:pw@host/Block.7zip", "http://***@host/Block.7zip"},
        // Refused as unclear: the library would read "u" as the host.
        {"http://u:1234/x@host/Block.7zip", "http://***@host/Block.7zip"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressWithCredentialsMasked(QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.in;
}

TEST(AddressWithCredentialsMasked, AnAddressThatMayHideAUserNameBehindAPortIsRefusedBeforeAnythingIsSent)
{
    const struct {
        const char* url;
        bool refused;
    } cases[] = {
        {"http://u:1234/x@host/Block.7zip", true},
        {"http://u:1234?x@host", true},
        {"http://u:1234#x@host", true},
        {"http://u:/x@host", true},
        {"http://[::1]:8080/media/@v2/Block.7zip", true},
        {"http://[::1]/media/@v2/Block.7zip", false},
        {"http://127.0.0.1:8080/Small.7zip?from=a@b", false},
        {"http://host/media/@v2/Block.7zip", false},
        {"http://u:1234%2Fx@host/Block.7zip", false},
        {"http://host:8080/media/%40v2/Block.7zip", false},
    };
    for (const auto& c : cases) {
        const QString url = QString::fromLatin1(c.url);
        DownloadRequest refused;
        refused.url = url;
        refused.targetFile = QDir::temp().filePath(QStringLiteral("never-written.7zip"));
        EXPECT_EQ(!ReadMirrorAddress(url).refusal.isEmpty(), c.refused) << c.url;
        if (c.refused) {
            const DownloadResult result = DownloadFile(refused);
            EXPECT_EQ(result.outcome, DownloadOutcome::Failed) << c.url;
            EXPECT_TRUE(result.message.startsWith("The address is not clear")) << result.message.toStdString();
            EXPECT_FALSE(QFile::exists(refused.targetFile)) << c.url;
        }
    }
}

TEST(ProxyWithoutCredentials, TheUserAndPasswordAreLeftOutWhateverThePasswordHolds)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"http://field:Sl/ash9@127.0.0.1:18473", "http://127.0.0.1:18473"},
        {"http://field:Qu?e#ry@proxy:3128", "http://proxy:3128"},
        {"field:a/b?c#d@e@proxy:3128", "proxy:3128"},
        {"https://proxy.example:3128", "https://proxy.example:3128"},
        {"proxy:3128", "proxy:3128"},
        {"", ""},
    };
    for (const auto& c : cases) {
        const QString shown = ProxyWithoutCredentials(QString::fromLatin1(c.in));
        EXPECT_EQ(shown, QString::fromLatin1(c.out)) << c.in;
    }
}

TEST(MaskCredentials, AProxySettingQuotedWholeLosesItsUserAndPassword)
{
    const struct {
        const char* text;
        const char* address;
        const char* masked;
    } cases[] = {
        {"Unsupported proxy syntax in 'http://field:Pa55@word@127.0.0.1:18423'", "http://field:Pa55@word@127.0.0.1:18423",
         "Unsupported proxy syntax in 'http://***@127.0.0.1:18423'"},
        {"Unsupported proxy syntax in 'field:Pa55@word@127.0.0.1:18423'", "http://field:Pa55@word@127.0.0.1:18423",
         "Unsupported proxy syntax in '***@127.0.0.1:18423'"},
        {"Could not resolve proxy: proxy.example", "http://user:pw@proxy.example:3128",
         "Could not resolve proxy: proxy.example"},
        // A password may hold any character: a proxy setting has no path to end it early.
        {"Unsupported proxy syntax in 'http://field:Sl/ash9@127.0.0.1:18473'", "http://field:Sl/ash9@127.0.0.1:18473",
         "Unsupported proxy syntax in 'http://***@127.0.0.1:18473'"},
        {"Unsupported proxy syntax in 'field:Qu?e#ry@127.0.0.1:18473'", "http://field:Qu?e#ry@127.0.0.1:18473",
         "Unsupported proxy syntax in '***@127.0.0.1:18473'"},
        {"Unsupported proxy syntax in 'http://field:a/b?c#d@e@127.0.0.1:18473'", "http://field:a/b?c#d@e@127.0.0.1:18473",
         "Unsupported proxy syntax in 'http://***@127.0.0.1:18473'"},
        {"Failed to connect to 127.0.0.1 port 1", "", "Failed to connect to 127.0.0.1 port 1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskCredentials(QString::fromLatin1(c.text), QString::fromLatin1(c.address)), QString::fromLatin1(c.masked))
            << c.text;
}

TEST_F(WebDownload, ErrorStatusWritesNothing)
{
    WriteAll(target(), "the archive of the last run");
    // A partial file a later run may continue: its version is known.
    WriteAll(partial(), QByteArray(4000, 'p'));
    keepVersion("\"last\"");
    request.resume = true;
    request.url = server->url(QStringLiteral("/missing/archive.7zip"));
    const DownloadResult result = DownloadFile(request);
    EXPECT_EQ(result.outcome, DownloadOutcome::Failed);
    EXPECT_EQ(result.httpStatus, 404);
    EXPECT_EQ(ReadAll(target()), QByteArray("the archive of the last run"));
    EXPECT_EQ(ReadAll(partial()), QByteArray(4000, 'p'));

    // Without a partial file to keep, none is left behind.
    QFile::remove(partial());
    request.resume = false;
    EXPECT_FALSE(DownloadFile(request).ok());
    EXPECT_FALSE(QFile::exists(partial()));
}

TEST_F(WebDownload, ServerRefusingHeadIsAskedWithGet)
{
    request.url = server->url(QStringLiteral("/nohead/archive.7zip"));
    const DownloadResult result = DownloadFile(request);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(ReadAll(target()), content);
    EXPECT_EQ(requests(), QStringList({"HEAD /nohead/archive.7zip 405 \"-\"", "GET /nohead/archive.7zip 200 \"-\""}));
}

TEST_F(WebDownload, MirrorsAreTriedInTurnUntilOneSucceeds)
{
    const QStringList mirrors = {server->url(QStringLiteral("/missing/archive.7zip")),
        server->url(QStringLiteral("/files/archive.7zip")), server->url(QStringLiteral("/nohead/archive.7zip"))};
    const DownloadResult result = DownloadFromMirrors(mirrors, request);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_EQ(ReadAll(target()), content);
    EXPECT_EQ(requests(), QStringList({"HEAD /missing/archive.7zip 404 \"-\"", "HEAD /files/archive.7zip 200 \"-\"",
                              "GET /files/archive.7zip 200 \"-\""}));
}

TEST_F(WebDownload, CancelDuringTheTransferEndsItWithinASecond)
{
    server->serve(QStringLiteral("big.7zip"), RandomBytes(2 * 1024 * 1024));
    QElapsedTimer sinceStart;
    sinceStart.start();
    qint64 cancelledAt = -1;
    request.url = server->url(QStringLiteral("/slow/big.7zip"));
    request.progress = [&](int, const QString&) {
        if (sinceStart.elapsed() < 700)
            return true;
        if (cancelledAt < 0)
            cancelledAt = sinceStart.elapsed();
        return false;
    };
    const DownloadResult result = DownloadFile(request);
    EXPECT_EQ(result.outcome, DownloadOutcome::Cancelled);
    ASSERT_GE(cancelledAt, 0);
    EXPECT_LT(sinceStart.elapsed() - cancelledAt, 1000);
    EXPECT_FALSE(QFile::exists(target()));
    EXPECT_GT(QFile(partial()).size(), 0); // kept for a resume
}

TEST_F(WebDownload, CancelWhileTheServerIsSilentEndsWithinASecond)
{
    RawServer silent(false);
    QElapsedTimer sinceStart;
    sinceStart.start();
    qint64 cancelledAt = -1;
    int calls = 0;
    request.url = silent.url();
    request.progress = [&](int, const QString&) {
        ++calls;
        if (sinceStart.elapsed() < 500)
            return true;
        cancelledAt = sinceStart.elapsed();
        return false;
    };
    const DownloadResult result = DownloadFile(request);
    EXPECT_EQ(result.outcome, DownloadOutcome::Cancelled);
    ASSERT_GE(cancelledAt, 0);
    EXPECT_LT(cancelledAt, 2500); // the callback was asked while nothing arrived
    EXPECT_LT(sinceStart.elapsed() - cancelledAt, 1000);
    EXPECT_FALSE(QFile::exists(partial()));
}

TEST_F(WebDownload, ShortDownloadIsRetriedAFewTimesAndNeverBecomesTheFile)
{
    RawServer cutting(true);
    request.url = cutting.url();
    request.attempts = 3;
    const DownloadResult result = DownloadFile(request);
    EXPECT_EQ(result.outcome, DownloadOutcome::Failed);
    EXPECT_EQ(cutting.gets(), 3);
    EXPECT_FALSE(QFile::exists(target()));
    EXPECT_TRUE(result.message.contains(QStringLiteral("3 attempts"))) << result.message.toStdString();
}

TEST_F(WebDownload, ACutDownloadIsKeptForTheNextRunWithTheVersionTheServerNamed)
{
    struct Case {
        const char* what;
        QByteArray etag;
    };
    const Case cases[] = {
        {"no validator: continued if its last bytes still match", {}},
        {"an ETag: continued while the server has that version", "\"v1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RawServer cutting(true, c.etag);
        request.url = cutting.url();
        request.attempts = 1;
        request.resume = true;
        const DownloadResult result = DownloadFile(request);
        EXPECT_EQ(result.outcome, DownloadOutcome::Failed);
        EXPECT_FALSE(QFile::exists(target()));
        EXPECT_EQ(ReadAll(partial()), QByteArray(100, 'x'));
        EXPECT_EQ(QFile::exists(PartialFile::validatorPathFor(target())), !c.etag.isEmpty());
        if (!c.etag.isEmpty()) {
            EXPECT_EQ(ReadAll(PartialFile::validatorPathFor(target())).trimmed(), c.etag);
        }
        QFile::remove(partial());
        QFile::remove(PartialFile::validatorPathFor(target()));
    }
}

// A first run is cancelled part way; between the runs the server's file stays or
// changes, and the server names no version. The second run asks for the rest from 2048
// bytes before the end of the partial file, and continues only when those bytes come
// again unchanged; otherwise it fetches the new file whole and notes why.
TEST_F(WebDownload, AResumedDownloadOfAChangedFileWithoutVersionStartsOver)
{
    const QByteArray first = RandomBytes(2 * 1024 * 1024);
    QByteArray changed = first;
    for (char& byte : changed)
        byte = static_cast<char>(byte ^ 0x5A);
    const struct {
        const char* what;
        QByteArray secondRun; // the server's file in the second run
        bool startsOver;
    } cases[] = {
        {"the same file", first, false},
        {"a changed file of the same size", changed, true},
        {"a changed file that is longer", changed + "more", true},
    };
    const QString name = QStringLiteral("changing.7zip");
    request.url = server->url(QStringLiteral("/novalidator/") + name);
    request.resume = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(target());
        server->serveIn(QStringLiteral("novalidator"), name, first);
        m_requestsBefore = static_cast<int>(server->requests().size());
        request.progress = [this](int, const QString&) { return QFileInfo(partial()).size() <= 8192; };
        ASSERT_EQ(DownloadFile(request).outcome, DownloadOutcome::Cancelled);
        // nginx logs the request that was broken off once it notices: wait for that, so
        // the second run's requests are told apart from the first's.
        const QString firstGet = QStringLiteral("GET /novalidator/%1 200 \"-\"").arg(name);
        QDeadlineTimer logged(30000);
        while (!requests().contains(firstGet) && !logged.hasExpired())
            QThread::msleep(20);
        ASSERT_TRUE(requests().contains(firstGet)) << requests().join('\n').toStdString();
        const qint64 held = QFileInfo(partial()).size();
        ASSERT_GT(held, 8192);
        ASSERT_LT(held, first.size());
        EXPECT_FALSE(QFile::exists(PartialFile::validatorPathFor(target()))) << "the server named no version";

        server->serveIn(QStringLiteral("novalidator"), name, c.secondRun);
        m_requestsBefore = static_cast<int>(server->requests().size());
        request.progress = {};
        const DownloadResult result = DownloadFile(request);
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        EXPECT_EQ(ReadAll(target()), c.secondRun);
        const QString resumed = QStringLiteral("GET /novalidator/%1 206 \"bytes=%2-\"").arg(name).arg(held - 2048);
        const QString whole = QStringLiteral("GET /novalidator/%1 200 \"-\"").arg(name);
        EXPECT_TRUE(requests().contains(resumed)) << requests().join('\n').toStdString();
        EXPECT_EQ(requests().contains(whole), c.startsOver) << requests().join('\n').toStdString();
        const QStringList expectedNotes = c.startsOver ? QStringList{"\"" + partial()
                + "\" was not used, the 2048 bytes before its end differ from the server's: its file has changed: "
                  "the download starts over"} : QStringList{};
        EXPECT_EQ(result.notes, expectedNotes);
    }
}

TEST_F(WebDownload, UntrustedCertificateIsRefused)
{
    if (server->tlsUrl(QStringLiteral("/")).isEmpty())
        GTEST_SKIP() << "no test certificate could be made (openssl missing)";
    request.url = server->tlsUrl(QStringLiteral("/files/archive.7zip"));
    const DownloadResult result = DownloadFile(request);
    EXPECT_EQ(result.outcome, DownloadOutcome::Failed);
    EXPECT_FALSE(QFile::exists(target()));
    EXPECT_FALSE(QFile::exists(partial()));
    EXPECT_TRUE(requests().isEmpty());
}

TEST_F(WebDownload, OnlyHttpAndHttpsAreFetched)
{
    QTemporaryDir other;
    WriteAll(other.filePath("secret"), "local file");
    request.url = QStringLiteral("file://") + other.filePath("secret");
    EXPECT_FALSE(DownloadFile(request).ok());
    EXPECT_FALSE(QFile::exists(target()));
}

} // namespace

namespace {

TEST_F(WebDownload, ThroughAProxyWithUserAndPassword)
{
    TinyproxyServer proxy(QStringLiteral("fielduser"), QStringLiteral("s3cret-Pw"));
    if (!proxy.running())
        GTEST_SKIP() << "no tinyproxy for the proxy test: " << proxy.skipReason().toStdString();
    request.url = server->url(QStringLiteral("/files/archive.7zip"));
    request.proxy = {QStringLiteral("127.0.0.1"), proxy.port(), QStringLiteral("fielduser"), QStringLiteral("wrong")};

    DownloadResult result = DownloadFile(request);
    EXPECT_EQ(result.outcome, DownloadOutcome::Failed);
    EXPECT_TRUE(result.httpStatus == 401 || result.httpStatus == 407) << result.httpStatus; // tinyproxy says 401
    // tinyproxy answers 401 as a server would; the message names the proxy all the same.
    EXPECT_EQ(result.message, QStringLiteral("The server answered 401 (through the proxy 127.0.0.1:%1)").arg(proxy.port()));
    EXPECT_TRUE(requests().isEmpty()); // the proxy let nothing through
    EXPECT_FALSE(QFile::exists(target()));

    request.proxy.password = QStringLiteral("s3cret-Pw");
    result = DownloadFile(request);
    ASSERT_TRUE(result.ok()) << result.message.toStdString() << proxy.output().toStdString();
    EXPECT_EQ(ReadAll(target()), content);
    EXPECT_EQ(requests().size(), 2);
    EXPECT_TRUE(proxy.output().contains(server->url(QStringLiteral("/files/archive.7zip"))));
}

// Two runs of the same download at once: the second finds the first at work and says
// so, leaving its partial file alone; whatever is found at the lock's name is used only
// when it is a regular file of this account.
class SharedDownload : public WebDownload {
};

TEST_F(SharedDownload, TwoRunsAtOnceNeverShareThePartialFile)
{
    const QString lock = DownloadLock::lockPathFor(target());
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    DownloadRequest first = request;
    first.url = server->url(QStringLiteral("/files/archive.7zip"));
    bool once = false;
    first.progress = [&](int, const QString&) {
        if (!once) {
            once = true;
            started.set_value();
            released.wait();
        }
        return true;
    };
    DownloadResult firstResult;
    std::thread firstRun([&] { firstResult = DownloadFile(first); });
    started.get_future().wait();

    request.url = server->url(QStringLiteral("/files/archive.7zip"));
    const QString busy = "Another run is downloading \"" + target() + "\" now (it holds \"" + lock + "\")";
    const DownloadResult second = DownloadFile(request);
    EXPECT_EQ(second.outcome, DownloadOutcome::Failed);
    EXPECT_TRUE(second.anotherRunDownloading);
    EXPECT_EQ(second.message, busy);
    // The other mirrors would meet the same run: they are not tried.
    const DownloadResult mirrors = DownloadFromMirrors({request.url, server->url(QStringLiteral("/nohead/archive.7zip"))}, request);
    EXPECT_EQ(mirrors.message, request.url + ": " + busy);
    release.set_value();
    firstRun.join();
    ASSERT_TRUE(firstResult.ok()) << firstResult.message.toStdString();
    EXPECT_EQ(ReadAll(target()), content);
    EXPECT_FALSE(QFile::exists(lock)) << "the run that held the lock removed it";

    // Once the first run is over, the next one downloads.
    QFile::remove(target());
    EXPECT_TRUE(DownloadFile(request).ok());
}

// The other run as a process of its own: flock(1) holds the lock the way a setup run
// does, until the test closes its input.
TEST_F(SharedDownload, ARunInAnotherProcessHoldingTheDownloadIsNotDisturbed)
{
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty())
        GTEST_SKIP() << "flock is not installed (Debian package util-linux)";
    const QString lock = DownloadLock::lockPathFor(target());
    WriteAll(partial(), "the other run's partial download");
    QProcess other;
    other.start(flock, {"--exclusive", lock, "--command", "echo held; read line"});
    ASSERT_TRUE(other.waitForReadyRead(30000)) << "the other process holds the lock";
    ASSERT_EQ(other.readLine().trimmed(), "held");

    request.url = server->url(QStringLiteral("/files/archive.7zip"));
    request.resume = true;
    const DownloadResult result = DownloadFile(request);
    EXPECT_TRUE(result.anotherRunDownloading);
    EXPECT_EQ(result.message, "Another run is downloading \"" + target() + "\" now (it holds \"" + lock + "\")");
    EXPECT_EQ(ReadAll(partial()), "the other run's partial download");
    EXPECT_FALSE(QFile::exists(target()));

    other.closeWriteChannel();
    ASSERT_TRUE(other.waitForFinished(30000));
    request.resume = false;
    const DownloadResult after = DownloadFile(request);
    ASSERT_TRUE(after.ok()) << after.message.toStdString();
    EXPECT_EQ(ReadAll(target()), content);
}

TEST_F(SharedDownload, WhatLiesAtTheLocksNameIsUsedOnlyWhenItIsThisAccountsFile)
{
    const QString lock = DownloadLock::lockPathFor(target());
    const QString someoneElses = m_dir.filePath(QStringLiteral("someone-elses"));
    const struct {
        const char* what;
        std::function<void()> plant;
        const char* note; // empty: used as it is
    } cases[] = {
        {"a file of this account, left by a killed run", [&] { WriteAll(lock, ""); }, ""},
        {"a link", [&] { ASSERT_TRUE(QFile::link(someoneElses, lock)); }, "it is a link"},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(lock).constData(), 0600), 0); }, "it is not a regular file"},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkdir(lock)); }, "it is not a regular file"},
        {"a file of another account", [&] {
             WriteAll(lock, "");
             ASSERT_EQ(::chown(QFile::encodeName(lock).constData(), 65534, 65534), 0);
         }, "it belongs to another account"},
    };
    request.url = server->url(QStringLiteral("/files/archive.7zip"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (QString::fromLatin1(c.what).contains("another account") && ::geteuid() != 0)
            continue; // only root gives a file away
        WriteAll(someoneElses, "stays as it is");
        QFile::remove(target());
        c.plant();
        const DownloadResult result = DownloadFile(request);
        ASSERT_TRUE(result.ok()) << result.message.toStdString();
        EXPECT_EQ(ReadAll(target()), content);
        const QStringList expected = *c.note ? QStringList{"\"" + lock + "\" was removed, " + c.note} : QStringList{};
        EXPECT_EQ(result.notes, expected);
        EXPECT_EQ(ReadAll(someoneElses), "stays as it is");
        EXPECT_FALSE(QFileInfo::exists(lock) || QFileInfo(lock).isSymLink());
    }
}

// A zip downloaded from a server that names no version, broken off, then continued
// after the server's file changed only before the bytes fetched again: the file is made
// of both versions, each entry good by its own local header. The extraction refuses it.
class ResumedZipDownload : public WebDownload {
};

TEST_F(ResumedZipDownload, AZipChangedBeforeTheOverlapIsRefusedByItsDirectory)
{
    const QString sevenZip = QStandardPaths::findExecutable(QStringLiteral("7zz"));
    if (sevenZip.isEmpty())
        GTEST_SKIP() << "7zz is not installed (Debian package 7zip)";
    // The versions differ in the first bytes of their first entry only: the same sizes,
    // the same places, another checksum.
    const QByteArray body = RandomBytes(1024 * 1024);
    QByteArray changedBody = body;
    changedBody.replace(0, 16, "CHANGED AT START");
    QByteArray versions[2];
    for (int i = 0; i < 2; ++i) {
        const QString folder = m_dir.filePath(QStringLiteral("version-%1").arg(i));
        ASSERT_TRUE(QDir().mkpath(folder));
        WriteAll(folder + "/first.bin", i == 0 ? body : changedBody);
        WriteAll(folder + "/last.txt", "last entry");
        QProcess pack;
        pack.setWorkingDirectory(folder);
        pack.start(sevenZip, {"a", "-tzip", "-mm=Copy", "../version.zip", "first.bin", "last.txt"});
        ASSERT_TRUE(pack.waitForFinished(60000) && pack.exitCode() == 0) << pack.readAllStandardError().toStdString();
        versions[i] = ReadAll(m_dir.filePath(QStringLiteral("version.zip")));
        QFile::remove(m_dir.filePath(QStringLiteral("version.zip")));
    }
    ASSERT_EQ(versions[0].size(), versions[1].size());

    const QString name = QStringLiteral("media.zip");
    const QString zipTarget = m_dir.filePath(name);
    request.targetFile = zipTarget;
    request.url = server->url(QStringLiteral("/novalidator/") + name);
    request.resume = true;
    server->serveIn(QStringLiteral("novalidator"), name, versions[0]);
    const QString partialZip = PartialFile::partialPathFor(zipTarget);
    request.progress = [&](int, const QString&) { return QFileInfo(partialZip).size() <= 64 * 1024; };
    ASSERT_EQ(DownloadFile(request).outcome, DownloadOutcome::Cancelled);
    const QString firstGet = QStringLiteral("GET /novalidator/%1 200 \"-\"").arg(name);
    QDeadlineTimer logged(30000);
    while (!requests().contains(firstGet) && !logged.hasExpired())
        QThread::msleep(20);
    const qint64 held = QFileInfo(partialZip).size();
    ASSERT_GT(held, 64 * 1024);
    ASSERT_LT(held, versions[0].size());

    server->serveIn(QStringLiteral("novalidator"), name, versions[1]);
    m_requestsBefore = static_cast<int>(server->requests().size());
    request.progress = {};
    const DownloadResult result = DownloadFile(request);
    ASSERT_TRUE(result.ok()) << result.message.toStdString();
    EXPECT_TRUE(result.notes.isEmpty()) << "the bytes fetched again matched: the download was continued";
    ASSERT_EQ(ReadAll(zipTarget), versions[0].left(held) + versions[1].mid(held)) << "the file holds both versions";

    QString error;
    QString reason;
    const QString extracted = m_dir.filePath(QStringLiteral("extracted"));
    EXPECT_FALSE(tarn::archive::ExtractArchiveFiles(zipTarget, {}, extracted, true, true, error, nullptr, {}, {}, {}, {},
        &reason));
    EXPECT_EQ(error, QString::fromLatin1(tarn::archive::kArchiveCannotBeOpenedText));
    EXPECT_TRUE(reason.startsWith("\"first.bin\": its local header disagrees with the central directory (CRC "))
        << reason.toStdString();
    EXPECT_TRUE(QDir(extracted).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

} // namespace
