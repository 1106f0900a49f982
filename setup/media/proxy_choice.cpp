/*
 * Decides which proxy a download's request goes through. ChooseProxy reads no_proxy (else
 * NO_PROXY) and asks ExemptFromProxy about the URL's host; an exempt host gets an empty choice,
 * meaning no proxy at all. Otherwise a host given by the retry question wins with its own port,
 * and only without one is the environment's variable for the scheme used. Exemption compares IP
 * hosts against address ranges through parseIp and inRange, and names by whole labels through
 * nameMatches.
 */
#include "setup/media/proxy_choice.h"

#include <QList>
#include <QUrl>

#include <arpa/inet.h>

#include <array>
#include <cstring>

namespace tarn::setup {

namespace {

// An IPv4 or IPv6 address as 16 bytes (IPv4 in the first four) and its length in bits;
// 0 bits when the text is no address.
struct IpAddress {
    std::array<unsigned char, 16> bytes {};
    int bits = 0;
};

IpAddress parseIp(const QString& text)
{
    IpAddress ip;
    const QByteArray latin = text.toLatin1();
    // inet_pton writes straight into the 16-byte array, so an IPv4 address fills only its first
    // four bytes; text that is neither kind keeps 0 bits.
    if (::inet_pton(AF_INET, latin.constData(), ip.bytes.data()) == 1)
        ip.bits = 32;
    else if (::inet_pton(AF_INET6, latin.constData(), ip.bytes.data()) == 1)
        ip.bits = 128;
    return ip;
}

// An entry without "/bits" is a whole-length prefix, so it matches only the very same address; an
// IPv4 host never matches an IPv6 entry or the other way round.
bool inRange(const IpAddress& host, const QString& entry)
{
    const qsizetype slash = entry.indexOf(u'/');
    const IpAddress network = parseIp(slash < 0 ? entry : entry.left(slash));
    if (network.bits == 0 || network.bits != host.bits)
        return false;
    int prefix = network.bits;
    if (slash >= 0) {
        bool ok = false;
        prefix = entry.mid(slash + 1).toInt(&ok);
        if (!ok || prefix < 0 || prefix > network.bits)
            return false;
    }
    // Whole bytes compare directly; only a prefix not on a byte boundary needs the mask below.
    const int whole = prefix / 8;
    if (std::memcmp(host.bytes.data(), network.bytes.data(), static_cast<size_t>(whole)) != 0)
        return false;
    const int rest = prefix % 8;
    if (rest == 0)
        return true;
    const auto mask = static_cast<unsigned char>(0xFF << (8 - rest));
    return (host.bytes[whole] & mask) == (network.bytes[whole] & mask);
}

bool nameMatches(const QString& host, QString entry)
{
    if (entry.startsWith(u'.'))
        entry.remove(0, 1);
    if (entry.endsWith(u'.'))
        entry.chop(1);
    if (entry.isEmpty())
        return false;
    if (host.compare(entry, Qt::CaseInsensitive) == 0)
        return true;
    // The character before the matched tail must be ".", so "example.com" covers "a.example.com"
    // but not "badexample.com".
    return host.size() > entry.size() && host.endsWith(entry, Qt::CaseInsensitive)
        && host.at(host.size() - entry.size() - 1) == u'.';
}

QString environmentProxy(const QString& url)
{
    // Only "https:" picks the TLS names; every other scheme falls to the plain HTTP list.
    const bool tls = url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
    // Plain HTTP takes only the lower-case name: HTTP_PROXY may be set by a web server's
    // client through its Proxy header.
    const QList<const char*> names = tls ? QList<const char*>{"https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}
                                         : QList<const char*>{"http_proxy", "all_proxy", "ALL_PROXY"};
    for (const char* name : names) {
        const QString value = qEnvironmentVariable(name).trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

} // namespace

bool ExemptFromProxy(const QString& host, const QString& noProxy)
{
    QString bare = host;
    if (bare.startsWith(u'[') && bare.endsWith(u']'))
        bare = bare.mid(1, bare.size() - 2);
    if (bare.endsWith(u'.'))
        bare.chop(1);
    const IpAddress ip = parseIp(bare);
    // Commas become blanks so that both separators split alike and empty pieces drop out.
    const QStringList entries = QString(noProxy).replace(u',', u' ').split(u' ', Qt::SkipEmptyParts);
    for (const QString& raw : entries) {
        const QString entry = raw.trimmed();
        if (entry == QLatin1String("*"))
            return true;
        // An IP host is checked only against address entries, a name only against name entries.
        if (ip.bits ? inRange(ip, entry) : nameMatches(bare, entry))
            return true;
    }
    return false;
}

ProxyChoice ChooseProxy(const QString& url, const ProxySettings& given)
{
    QString noProxy = qEnvironmentVariable("no_proxy");
    if (noProxy.isEmpty())
        noProxy = qEnvironmentVariable("NO_PROXY");
    if (ExemptFromProxy(QUrl(url).host(), noProxy))
        return {};
    ProxyChoice choice;
    if (!given.host.isEmpty()) {
        choice.address = given.host;
        choice.port = given.port;
        // The shown text pairs the host without credentials with the given port.
        choice.shown = ProxyWithoutCredentials(given.host) + u':' + QString::number(given.port);
        return choice;
    }
    choice.address = environmentProxy(url);
    // An environment address carries its own port, so port stays 0.
    if (choice.used())
        choice.shown = ProxyWithoutCredentials(choice.address);
    return choice;
}

} // namespace tarn::setup
