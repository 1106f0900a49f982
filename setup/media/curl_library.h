// The download library, loaded when the first download starts rather than with the
// program: it brings some twenty-five libraries of its own (TLS, Kerberos, LDAP, SSH,
// ...), whose loading every start of the program would otherwise pay, also the many
// runs that download nothing.
#pragma once

#include <QString>

#include <curl/curl.h>

namespace tarn::setup {

struct CurlLibrary {
    CURL* (*easyInit)();
    void (*easyCleanup)(CURL*);
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyPerform)(CURL*);
    CURLcode (*easyGetinfo)(CURL*, CURLINFO, ...);
    const char* (*easyStrerror)(CURLcode);
    curl_slist* (*slistAppend)(curl_slist*, const char*);
    void (*slistFreeAll)(curl_slist*);
    // The library's own reading of an address, so that what the program shows of an
    // address is what the library will use.
    decltype(&curl_url) urlNew;
    decltype(&curl_url_cleanup) urlCleanup;
    decltype(&curl_url_set) urlSet;
    decltype(&curl_url_get) urlGet;
    decltype(&curl_free) free;
};

// The library, loaded and initialised on the first call; nullptr when it cannot be,
// with the reason in `whyNot` (the same reason on every later call).
const CurlLibrary* LoadCurlLibrary(QString* whyNot = nullptr);

} // namespace tarn::setup
