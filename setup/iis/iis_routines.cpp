/*
 * Runs the IIS script routines against the web server's configuration tree. Each public routine
 * gets the web service, either from the context's web server or from this machine's namespace. It
 * then reaches a site, whose object name is its number, or one of that site's virtual folders
 * under "Root". It reads or puts properties and stores them with setInfo. Each routine catches
 * every WebServerError itself and answers false, -1, 0, an empty string or the property error
 * text, so script commands never see an exception.
 */
#include "setup/iis/iis_routines.h"

#include "setup/engine/comma_text.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/integer_text.h"
#include "setup/iis/web_server.h"

namespace tarn::setup {

namespace {

const QString kWebServer = QStringLiteral("IIsWebServer");
const QString kVirtualDir = QStringLiteral("IIsWebVirtualDir");

// Without a web server in the context this builds the local namespace, which throws WebServerError
// where there is none; each caller's catch turns that into its own failure value.
std::unique_ptr<WebServerObject> webService(EngineContext& ctx)
{
    return ctx.webServer ? ctx.webServer->webService() : CreateWebServerNamespace()->webService();
}

QString siteName(qint32 site)
{
    return QString::number(site);
}

// child throws when the object is missing, so creation is only the fallback; an existing site or
// folder is reused and the caller overwrites its properties.
std::unique_ptr<WebServerObject> childOrCreated(WebServerObject& parent, const QString& className, const QString& name)
{
    try {
        return parent.child(className, name);
    } catch (const WebServerError&) {
        return parent.createChild(className, name);
    }
}

// The site itself, or its virtual folder for the alias.
std::unique_ptr<WebServerObject> siteOrFolder(EngineContext& ctx, qint32 site, bool siteFlag, const QString& alias)
{
    // Site numbers name the site objects, so site 3 is the child "3"; a missing site or folder
    // throws into the caller's catch.
    auto siteObject = webService(ctx)->child(kWebServer, siteName(site));
    if (siteFlag)
        return siteObject;
    return siteObject->child(kVirtualDir, VirtualFolderPath(alias));
}

// Probes 1, 2, 3 and so on, and answers the first number whose lookup throws, treating any
// WebServerError as "absent"; -1 when no positive number is free.
qint32 nextFreeNumber(WebServerObject& service)
{
    for (qint32 n = 1; n > 0; ++n) {
        try {
            service.child(kWebServer, siteName(n));
        } catch (const WebServerError&) {
            return n;
        }
    }
    return -1;
}

// The pool of that name under the web service, created when missing; empty when any
// step fails.
QString applicationPool(WebServerObject& service, const QString& poolName)
{
    try {
        auto pools = service.child(QStringLiteral("IISApplicationPools"), QStringLiteral("AppPools"));
        try {
            pools->child(QStringLiteral("IISApplicationPool"), poolName);
        } catch (const WebServerError&) {
            // The new pool is stored at once, so the folder can refer to it by name.
            pools->createChild(QStringLiteral("IISApplicationPool"), poolName)->setInfo();
        }
        return poolName;
    } catch (const WebServerError&) {
        return {};
    }
}

// Maps the script's isolation level to the AppCreate2 mode, 1→0, 2→2 and 3→1; any other value
// passes through unchanged.
qint32 applicationMode(qint32 isolation)
{
    switch (isolation) {
    case 1: return 0; // in process
    case 2: return 2; // pooled
    case 3: return 1; // out of process
    default: return isolation;
    }
}

void addMimeMapEntries(WebServerObject& folder, const QString& mimeMap)
{
    // "htm=text/html" gives extension "htm" and type "text/html"; an item without '=' becomes the
    // whole extension with an empty type.
    for (const QString& item : FromCommaText(mimeMap)) {
        const qsizetype eq = item.indexOf(u'=');
        // The list is read back and stored for each item, so every entry is appended to what the
        // folder already holds.
        QVariantList entries = folder.get(QStringLiteral("MimeMap")).toList();
        QVariantMap entry;
        entry.insert(QStringLiteral("Extension"), eq < 0 ? item : item.left(eq));
        entry.insert(QStringLiteral("MimeType"), eq < 0 ? QString() : item.mid(eq + 1));
        entries.append(entry);
        folder.put(QStringLiteral("MimeMap"), entries);
        folder.setInfo();
    }
}

} // namespace

QString VirtualFolderPath(const QString& alias)
{
    // An alias of "docs" gives "Root/docs".
    return alias.isEmpty() ? QStringLiteral("Root") : QStringLiteral("Root/") + alias;
}

qint32 NextFreeSiteNumber(EngineContext& ctx)
{
    try {
        return nextFreeNumber(*webService(ctx));
    } catch (const WebServerError&) {
        return -1;
    }
}

bool CreateIISSite(EngineContext& ctx, const SiteSettings& s)
{
    try {
        const std::optional<qint32> given = ReadScriptInteger(s.numberText);
        // A number text that is not an integer takes the next free site number; -1 from that
        // search fails the creation.
        const qint32 number = given ? *given : NextFreeSiteNumber(ctx);
        if (number < 0)
            return false;
        auto service = webService(ctx);
        auto site = childOrCreated(*service, kWebServer, siteName(number));
        site->put(QStringLiteral("ServerComment"), s.description);
        // Bindings take the form "ip:port:host"; empty address and host with port 80 give ":80:".
        site->put(QStringLiteral("ServerBindings"), s.ipAddress + u':' + s.port + u':' + s.hostHeader);
        site->put(QStringLiteral("SecureBindings"), s.ipAddress + u':' + s.sslPort + u':' + s.hostHeader);
        site->put(QStringLiteral("ConnectionTimeout"), s.connectionTimeout);
        site->put(QStringLiteral("AllowKeepAlive"), s.keepAlive);
        if (s.logging) {
            site->put(QStringLiteral("LogType"), 1);
            site->put(QStringLiteral("DontLog"), false);
        } else {
            site->put(QStringLiteral("LogType"), 0);
        }
        // A refused extension is ignored, so the site is still created; the service is stored only
        // when one of the two was requested.
        if (s.enableAsp) {
            try {
                service->invoke(QStringLiteral("EnableWebServiceExtension"), {QStringLiteral("ASP")});
            } catch (const WebServerError&) {
            }
        }
        if (s.enableExecutables) {
            try {
                service->invoke(QStringLiteral("EnableExtensionFile"), {QStringLiteral("*.exe")});
            } catch (const WebServerError&) {
            }
        }
        if (s.enableAsp || s.enableExecutables)
            service->setInfo();
        // Unlimited connections are written as -1 whatever maxConnections holds.
        site->put(QStringLiteral("MaxConnections"), s.unlimited ? -1 : s.maxConnections);
        site->put(QStringLiteral("ServerSize"), s.serverSize);
        site->setInfo();
        return true;
    } catch (const WebServerError&) {
        return false;
    }
}

bool CreateVirtualFolder(EngineContext& ctx, const VirtualFolderSettings& s)
{
    try {
        auto service = webService(ctx);
        auto site = service->child(kWebServer, siteName(s.site));
        auto folder = childOrCreated(*site, kVirtualDir, VirtualFolderPath(s.alias));
        folder->put(QStringLiteral("Path"), s.physicalPath);
        folder->put(QStringLiteral("AccessSource"), s.source);
        folder->put(QStringLiteral("AccessRead"), s.read);
        folder->put(QStringLiteral("AccessWrite"), s.write);
        folder->put(QStringLiteral("EnableDirBrowsing"), s.browse);
        folder->put(QStringLiteral("DontLog"), !s.log);
        folder->put(QStringLiteral("ContentIndexed"), s.index);
        // A pool is looked up only when named; if its lookup fails, AppPoolId is left unwritten
        // and the folder is still created.
        const QString pool = s.poolName.isEmpty() ? QString() : applicationPool(*service, s.poolName);
        if (!pool.isEmpty())
            folder->put(QStringLiteral("AppPoolId"), pool);
        // Isolation 0 creates no application, so AppFriendlyName is then left alone.
        if (s.isolation != 0) {
            folder->invoke(QStringLiteral("AppCreate2"), {applicationMode(s.isolation)});
            folder->put(QStringLiteral("AppFriendlyName"), s.poolName);
        }
        // Permission 0 grants nothing, 1 scripts only, and 2 or more scripts and executables.
        folder->put(QStringLiteral("AccessScript"), s.executePermission > 0);
        folder->put(QStringLiteral("AccessExecute"), s.executePermission > 1);
        folder->put(QStringLiteral("EnableDefaultDoc"), s.defaultDocumentsEnabled);
        folder->put(QStringLiteral("DefaultDoc"), s.defaultDocuments);
        folder->put(QStringLiteral("EnableDocFooter"), !s.footer.isEmpty());
        if (!s.footer.isEmpty())
            folder->put(QStringLiteral("DefaultDocFooter"), s.footer);
        folder->put(QStringLiteral("AuthAnonymous"), s.anonymous);
        folder->put(QStringLiteral("AuthNTLM"), s.ntlm);
        folder->put(QStringLiteral("AuthBasic"), s.basic);
        // The folder's properties are stored first; each mime entry is then appended and stored
        // separately.
        folder->setInfo();
        if (!s.mimeMap.isEmpty())
            addMimeMapEntries(*folder, s.mimeMap);
        return true;
    } catch (const WebServerError&) {
        return false;
    }
}

QString GetIISSiteList(EngineContext& ctx)
{
    try {
        QStringList names;
        // Only children whose class matches IIsWebServer, ignoring case, contribute their
        // description; the names are joined by the literal "$NEWLINE$".
        for (const auto& child : webService(ctx)->children())
            if (child->className().compare(kWebServer, Qt::CaseInsensitive) == 0)
                names.append(child->get(QStringLiteral("ServerComment")).toString());
        return names.join(QStringLiteral("$NEWLINE$"));
    } catch (const WebServerError&) {
        return {};
    }
}

qint32 GetIISSiteIndex(EngineContext& ctx, const QString& siteName)
{
    try {
        // The first site whose description equals siteName exactly wins; its object name is read
        // as an integer, and 0 means no match or a name that is not a number.
        for (const auto& child : webService(ctx)->children())
            if (child->className().compare(kWebServer, Qt::CaseInsensitive) == 0
                && child->get(QStringLiteral("ServerComment")).toString() == siteName)
                return ScriptIntegerOr(child->name(), 0);
        return 0;
    } catch (const WebServerError&) {
        return 0;
    }
}

bool GetIISProperty(EngineContext& ctx, qint32 site, bool siteFlag, const QString& alias, const QString& property, QString& value)
{
    try {
        // siteFlag selects the site itself and ignores alias; otherwise the folder for alias is
        // read, and a missing object or property throws.
        value = siteOrFolder(ctx, site, siteFlag, alias)->get(property).toString();
        return true;
    } catch (const WebServerError&) {
        // On failure value carries the shared error text, so scripts that only look at the string
        // can still tell.
        value = kIisPropertyError;
        return false;
    }
}

bool SetIISProperty(EngineContext& ctx, qint32 site, bool siteFlag, const QString& alias, const QString& property, const QString& value)
{
    try {
        auto object = siteOrFolder(ctx, site, siteFlag, alias);
        // The value is always put as a string.
        object->put(property, value);
        object->setInfo();
        return true;
    } catch (const WebServerError&) {
        return false;
    }
}

bool DeleteVirtualFolder(EngineContext& ctx, qint32 site, const QString& alias)
{
    try {
        webService(ctx)->child(kWebServer, siteName(site))->deleteChild(kVirtualDir, VirtualFolderPath(alias));
        return true;
    } catch (const WebServerError&) {
        return false;
    }
}

bool DeleteIISSite(EngineContext& ctx, qint32 site)
{
    try {
        webService(ctx)->deleteChild(kWebServer, siteName(site));
        return true;
    } catch (const WebServerError&) {
        return false;
    }
}

qint32 GetIISSiteStatus(EngineContext& ctx, qint32 site)
{
    try {
        bool ok = false;
        // A Status that does not convert to an integer answers -1, the same as a missing site.
        const qint32 status = webService(ctx)->child(kWebServer, siteName(site))->get(QStringLiteral("Status")).toInt(&ok);
        return ok ? status : -1;
    } catch (const WebServerError&) {
        return -1;
    }
}

bool ControlIISSite(EngineContext& ctx, qint32 site, qint32 operation)
{
    // The status probe rejects a missing site before any method is invoked.
    if (GetIISSiteStatus(ctx, site) == -1)
        return false;
    try {
        auto object = webService(ctx)->child(kWebServer, siteName(site));
        // A negative operation does nothing and 1 stops the site; every other value starts it,
        // then 2 pauses and 3 continues, so 0 or above 3 only start.
        if (operation < 0)
            return true;
        if (operation == 1) {
            object->invoke(QStringLiteral("Stop"));
            return true;
        }
        object->invoke(QStringLiteral("Start"));
        if (operation == 2)
            object->invoke(QStringLiteral("Pause"));
        else if (operation == 3)
            object->invoke(QStringLiteral("Continue"));
        return true;
    } catch (const WebServerError&) {
        return false;
    }
}

QString GetIISAnonymousUser(EngineContext& ctx)
{
    try {
        auto service = webService(ctx);
        const qint32 number = nextFreeNumber(*service);
        if (number < 0)
            return {};
        // A temporary site at a free number is stored so its AnonymousUserName can be read, then
        // deleted again.
        auto site = service->createChild(kWebServer, siteName(number));
        site->setInfo();
        const QString user = site->get(QStringLiteral("AnonymousUserName")).toString();
        service->deleteChild(kWebServer, siteName(number));
        return user;
    } catch (const WebServerError&) {
        return {};
    }
}

} // namespace tarn::setup
