// Which proxy a download goes through. This is the one place that decides, and the
// transfer library is told exactly that (it never reads the proxy variables on its
// own), so the proxy a failure names is the one the request really went through.
#pragma once

#include "setup/media/web_download.h"

#include <QString>

namespace tarn::setup {

struct ProxyChoice {
    QString address; // for the transfer library, credentials included; empty: no proxy
    int port = 0;    // 0: the port the address names (or the scheme's)
    QString shown;   // for the trace log: host and port, never credentials
    bool used() const { return !address.isEmpty(); }
};

// The proxy given (from the retry question), else the one the environment names for the
// address's scheme (https_proxy, HTTPS_PROXY, all_proxy, ALL_PROXY; http_proxy for
// plain HTTP), unless no_proxy (else NO_PROXY) exempts the address's host.
ProxyChoice ChooseProxy(const QString& url, const ProxySettings& given);

// Whether a no_proxy list exempts host: entries apart by commas or blanks; "*" exempts
// every host; a name exempts itself and every name below it (a leading "." changes
// nothing); an IP address exempts itself, "address/bits" a whole range (IPv4 or IPv6).
// Names compare without regard to case.
bool ExemptFromProxy(const QString& host, const QString& noProxy);

} // namespace tarn::setup
