/*
 * Loads the download library on the first call and keeps the result for the whole process. Load
 * opens it with dlopen and fills CurlLibrary through Resolve. It then checks the version and runs
 * the global initialisation, in that order, so initialisation never runs on a library that is
 * incomplete or too old. LoadCurlLibrary caches the outcome, failure included.
 */
#include "setup/media/curl_library.h"

#include <dlfcn.h>

namespace tarn::setup {
namespace {

// The library's interface name since its 7.16 release; the loaded copy must be at
// least as new as the headers the program was built against ask for.
constexpr const char* kCurlFile = "libcurl.so.4";
constexpr unsigned kOldestVersion = (7u << 16) | (85u << 8);

template <typename Function>
bool Resolve(void* library, const char* name, Function& function, QString& whyNot)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    // Only the first missing name is kept, so the message names the first symbol that failed.
    if (!function && whyNot.isEmpty())
        whyNot = QStringLiteral("The download library %1 has no %2").arg(QLatin1String(kCurlFile), QLatin1String(name));
    return function != nullptr;
}

struct Loaded {
    CurlLibrary functions {};
    QString whyNot;
    bool ok = false;
};

Loaded Load()
{
    Loaded loaded;
    // Kept for the rest of the process: its handles and threads may outlive any caller.
    void* const library = ::dlopen(kCurlFile, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        loaded.whyNot = QStringLiteral("Cannot load the download library: %1").arg(QString::fromLocal8Bit(::dlerror()));
        return loaded;
    }
    CurlLibrary& f = loaded.functions;
    // These two are needed only while loading, so they are not kept in CurlLibrary.
    CURLcode (*globalInit)(long) = nullptr;
    curl_version_info_data* (*versionInfo)(CURLversion) = nullptr;
    bool all = Resolve(library, "curl_global_init", globalInit, loaded.whyNot);
    // Resolve is evaluated before the && reads all, so every symbol is looked up even after a
    // miss.
    all = Resolve(library, "curl_version_info", versionInfo, loaded.whyNot) && all;
    all = Resolve(library, "curl_easy_init", f.easyInit, loaded.whyNot) && all;
    all = Resolve(library, "curl_easy_cleanup", f.easyCleanup, loaded.whyNot) && all;
    all = Resolve(library, "curl_easy_setopt", f.easySetopt, loaded.whyNot) && all;
    all = Resolve(library, "curl_easy_perform", f.easyPerform, loaded.whyNot) && all;
    all = Resolve(library, "curl_easy_getinfo", f.easyGetinfo, loaded.whyNot) && all;
    all = Resolve(library, "curl_easy_strerror", f.easyStrerror, loaded.whyNot) && all;
    all = Resolve(library, "curl_slist_append", f.slistAppend, loaded.whyNot) && all;
    all = Resolve(library, "curl_slist_free_all", f.slistFreeAll, loaded.whyNot) && all;
    all = Resolve(library, "curl_url", f.urlNew, loaded.whyNot) && all;
    all = Resolve(library, "curl_url_cleanup", f.urlCleanup, loaded.whyNot) && all;
    all = Resolve(library, "curl_url_set", f.urlSet, loaded.whyNot) && all;
    all = Resolve(library, "curl_url_get", f.urlGet, loaded.whyNot) && all;
    all = Resolve(library, "curl_free", f.free, loaded.whyNot) && all;
    if (!all)
        return loaded;
    // CURLVERSION_NOW asks for the struct layout known to the headers the program was built with.
    const curl_version_info_data* const version = versionInfo(CURLVERSION_NOW);
    if (!version || version->version_num < kOldestVersion) {
        loaded.whyNot = QStringLiteral("The download library is too old: %1, 7.85 or newer is needed")
                            .arg(QLatin1String(version && version->version ? version->version : "unknown"));
        return loaded;
    }
    const CURLcode initialised = globalInit(CURL_GLOBAL_DEFAULT);
    if (initialised != CURLE_OK) {
        loaded.whyNot = QStringLiteral("Cannot start the download library: %1").arg(QString::fromUtf8(f.easyStrerror(initialised)));
        return loaded;
    }
    loaded.ok = true;
    return loaded;
}

} // namespace

const CurlLibrary* LoadCurlLibrary(QString* whyNot)
{
    // Initialised once, on the first call, even with concurrent callers; a failed load is never
    // retried.
    static const Loaded loaded = Load();
    if (!loaded.ok && whyNot)
        *whyNot = loaded.whyNot;
    return loaded.ok ? &loaded.functions : nullptr;
}

} // namespace tarn::setup
