// How the download library reads a mirror's address. The trace log masks what the library
// takes for a user name and password, and only that, so that the host, port and file stay
// readable; and an address whose writer may have meant a user name where the library reads
// a host is refused before anything is sent, so that no part of a user name or password
// goes out as a host name.
#pragma once

#include <QString>

#include <optional>

namespace tarn::setup {

struct MirrorAddress {
    struct Span {
        qsizetype start = 0;
        qsizetype end = 0; // just past the "@"
    };
    // What the trace log masks: the user name and password the library reads, from behind
    // "scheme://" to their "@". An address the library cannot read, or one refused as
    // unclear, has everything from there to its last "@" masked, since nothing tells
    // where a password would end.
    std::optional<Span> credentials;
    // Why the address is not used; empty when it is.
    QString refusal;
};

MirrorAddress ReadMirrorAddress(const QString& url);

} // namespace tarn::setup
