#pragma once
// Opening an address from a click. Only web and mail addresses are ever handed on: a control's
// URL comes from whoever built the form, and a file or program path must not start something.
#include <QString>
#include <QUrl>
#include <memory>

namespace tarn::hyperlink {

// True for an http or https address with a host, or a mailto address with a recipient.
bool isOpenableUrl(const QString& text);

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void open(const QUrl& url) = 0;
};

// Hands the address to the desktop's handler for its scheme.
class DesktopUrlOpener : public UrlOpener {
public:
    void open(const QUrl& url) override;
};

std::shared_ptr<UrlOpener> desktopUrlOpener();

enum class OpenResult { Opened, Cancelled, Refused };

// Opens the address through the opener when it passes isOpenableUrl; otherwise logs why not.
OpenResult openIfAllowed(const QString& address, UrlOpener& opener);

} // namespace tarn::hyperlink
