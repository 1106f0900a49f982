#include "setup/media/mirror_address.h"

#include "setup/media/curl_library.h"

#include <memory>

namespace tarn::setup {
namespace {

struct LibraryReading {
    bool read = false;
    bool hasCredentials = false;
};

// The download library's own reading, with the scheme it would guess for an address
// that names none.
LibraryReading ReadWithLibrary(const QString& url)
{
    const CurlLibrary* const curl = LoadCurlLibrary();
    if (!curl)
        return {};
    const std::unique_ptr<CURLU, decltype(curl->urlCleanup)> handle(curl->urlNew(), curl->urlCleanup);
    if (!handle || curl->urlSet(handle.get(), CURLUPART_URL, url.toUtf8().constData(), CURLU_GUESS_SCHEME) != CURLUE_OK)
        return {};
    LibraryReading reading {true, false};
    for (const CURLUPart part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_OPTIONS}) {
        char* value = nullptr;
        if (curl->urlGet(handle.get(), part, &value, 0) == CURLUE_OK) {
            reading.hasCredentials = true;
            curl->free(value);
        }
    }
    return reading;
}

qsizetype AuthorityStart(const QString& url)
{
    const qsizetype schemeEnd = url.indexOf(QLatin1String("://"));
    return schemeEnd < 0 ? 0 : schemeEnd + 3;
}

// Where the host part ends, as the library reads it: at the first "/", "?" or "#".
qsizetype AuthorityEnd(const QString& url, qsizetype start)
{
    qsizetype end = start;
    while (end < url.size() && url.at(end) != u'/' && url.at(end) != u'?' && url.at(end) != u'#')
        ++end;
    return end;
}

// A host part with a port (an IPv6 address's own colons apart) followed by an "@" reads
// just as a user name and a password that begins with digits and holds a raw "/", "?"
// or "#": "http://u:1234/x@host" is host "u", port 1234 to the library. A query's
// "name=value" before the "@" tells it apart: no password reads that way by chance.
bool UnclearAt(const QString& url, qsizetype start, qsizetype authorityEnd)
{
    const QString authority = url.mid(start, authorityEnd - start);
    const qsizetype afterBrackets = authority.lastIndexOf(u']') + 1;
    if (authority.indexOf(u':', afterBrackets) < 0)
        return false;
    const qsizetype at = url.indexOf(u'@', authorityEnd);
    if (at < 0)
        return false;
    const QString between = url.mid(authorityEnd, at - authorityEnd);
    return !between.contains(u'=') && !between.contains(u'&');
}

} // namespace

MirrorAddress ReadMirrorAddress(const QString& url)
{
    const qsizetype start = AuthorityStart(url);
    const qsizetype lastAt = url.lastIndexOf(u'@');
    const std::optional<MirrorAddress::Span> toLastAt =
        lastAt >= start ? std::optional(MirrorAddress::Span {start, lastAt + 1}) : std::nullopt;
    const LibraryReading reading = ReadWithLibrary(url);
    if (!reading.read)
        return {toLastAt, {}};
    if (reading.hasCredentials) {
        // The library ends the user name and password at the host part's one "@".
        return {MirrorAddress::Span {start, url.indexOf(u'@', start) + 1}, {}};
    }
    if (UnclearAt(url, start, AuthorityEnd(url, start))) {
        return {toLastAt,
            QStringLiteral("The address is not clear: what stands before its \"@\" may be a user name and a "
                           "password holding a raw \"/\", \"?\" or \"#\", which the download library would take for "
                           "a host and a port. Write those characters of a password as %2F, %3F and %23, and an "
                           "\"@\" after the host as %40")};
    }
    return {};
}

} // namespace tarn::setup
