/*
 * Decides whether a clicked address may be opened and hands it to an opener. openIfAllowed runs
 * the address through isOpenableUrl first, and only then opens it, using the same trimmed text and
 * strict parsing. desktopUrlOpener gives every caller one shared desktop opener.
 */
#include "Controls/HyperLink/url_opening.h"

#include <QDebug>
#include <QDesktopServices>

namespace tarn::hyperlink {

bool isOpenableUrl(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    // A bare host name with no scheme parses as relative, so it is refused here.
    if (!url.isValid() || url.isRelative())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    if (scheme == QLatin1String("mailto"))
        return !url.path().trimmed().isEmpty();
    return false;
}

void DesktopUrlOpener::open(const QUrl& url)
{
    // The handler's answer is not examined: a click that opens nothing shows nothing either.
    QDesktopServices::openUrl(url);
}

std::shared_ptr<UrlOpener> desktopUrlOpener()
{
    // Built once, on first call; the language makes that first construction thread-safe.
    static const std::shared_ptr<UrlOpener> opener = std::make_shared<DesktopUrlOpener>();
    return opener;
}

OpenResult openIfAllowed(const QString& address, UrlOpener& opener)
{
    if (!isOpenableUrl(address)) {
        qWarning().noquote() << "hyperlink: not opening" << address
                             << "- only http, https and mailto addresses are opened";
        return OpenResult::Refused;
    }
    // Trimmed and strictly parsed exactly as in the check, so the address opened is the one that
    // passed it.
    opener.open(QUrl(address.trimmed(), QUrl::StrictMode));
    return OpenResult::Opened;
}

} // namespace tarn::hyperlink
