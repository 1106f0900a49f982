// A web server's configuration kept in memory, behind the interface the IIS routines
// use: a tree of named objects with properties. Puts are stored only by setInfo, as
// the real store does; every method call is recorded on its object; a new site starts
// with the state "started" and the anonymous user the server gives its sites.
#pragma once

#include "setup/iis/web_server.h"

#include <QMap>

#include <memory>
#include <vector>

namespace tarn::setup::testing {

struct StandInNode {
    QString className;
    QString name;
    QMap<QString, QVariant> stored;
    QMap<QString, QVariant> unsaved;
    QStringList calls; // "Method(arg, ...)"
    std::vector<std::shared_ptr<StandInNode>> children;

    // The child of that class and name, or null.
    std::shared_ptr<StandInNode> find(const QString& className, const QString& name) const;
};

inline const QString kStandInAnonymousUser = QStringLiteral("IUSR_TARNTEST");
// Site states as the server reports them.
enum StandInSiteState { kSiteStarted = 2, kSiteStopped = 4, kSitePaused = 6 };

class StandInWebServer : public WebServerNamespace {
public:
    StandInWebServer();
    std::unique_ptr<WebServerObject> webService() override;

    // The web service ("W3SVC") with the application pools' container and no site.
    StandInNode& service() { return *m_service; }
    // The site of that number, or null.
    std::shared_ptr<StandInNode> site(int number) const;

private:
    std::shared_ptr<StandInNode> m_service;
};

} // namespace tarn::setup::testing
