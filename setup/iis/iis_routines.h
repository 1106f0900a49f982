// The web-site and virtual-folder routines behind the IIS script commands. Each
// reaches the web service of the run's web server (the context's, else this
// machine's) through the configuration interface and swallows every failure of it,
// answering false or the stated error value.
#pragma once

#include <QString>

#include <optional>

namespace tarn::setup {

struct EngineContext;

inline const QString kIisPropertyError = QStringLiteral("!ERROR!");

struct SiteSettings {
    QString description;
    QString numberText; // not a number: the next free site number
    QString ipAddress, hostHeader, port, sslPort;
    qint32 connectionTimeout = 0;
    bool keepAlive = false, logging = false, enableAsp = false, enableExecutables = false, unlimited = false;
    qint32 maxConnections = 0;
    qint32 serverSize = 0;
};

struct VirtualFolderSettings {
    QString alias;
    qint32 site = 0;
    QString physicalPath;
    QString poolName;
    QString mimeMap; // comma text of "extension=type" items
    bool basic = false, ntlm = false, anonymous = false;
    QString footer;
    QString defaultDocuments;
    bool defaultDocumentsEnabled = false;
    qint32 executePermission = 0;
    qint32 isolation = 0;
    bool index = false, log = false, browse = false, write = false, read = false, source = false;
};

// "Root" for the empty alias, else "Root/" + alias.
QString VirtualFolderPath(const QString& alias);

bool CreateIISSite(EngineContext& ctx, const SiteSettings& settings);
bool CreateVirtualFolder(EngineContext& ctx, const VirtualFolderSettings& settings);
QString GetIISSiteList(EngineContext& ctx);
qint32 GetIISSiteIndex(EngineContext& ctx, const QString& siteName);
bool GetIISProperty(EngineContext& ctx, qint32 site, bool siteFlag, const QString& alias, const QString& property, QString& value);
bool SetIISProperty(EngineContext& ctx, qint32 site, bool siteFlag, const QString& alias, const QString& property, const QString& value);
bool DeleteVirtualFolder(EngineContext& ctx, qint32 site, const QString& alias);
bool DeleteIISSite(EngineContext& ctx, qint32 site);
qint32 GetIISSiteStatus(EngineContext& ctx, qint32 site);
bool ControlIISSite(EngineContext& ctx, qint32 site, qint32 operation);
QString GetIISAnonymousUser(EngineContext& ctx);
qint32 NextFreeSiteNumber(EngineContext& ctx);

} // namespace tarn::setup
