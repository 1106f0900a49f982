// A control's URL comes from whoever built the form: whatever it holds, only web and mail
// addresses may ever reach the opener.
#include "Controls/HyperLink/url_opening.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <cstdlib>

namespace {

class CheckingOpener : public tarn::hyperlink::UrlOpener {
public:
    void open(const QUrl& url) override
    {
        const QString scheme = url.scheme();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
            std::abort();
        if (scheme != QLatin1String("mailto") && url.host().isEmpty())
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    CheckingOpener opener;
    const auto result = tarn::hyperlink::openIfAllowed(text, opener);
    if ((result == tarn::hyperlink::OpenResult::Opened) != tarn::hyperlink::isOpenableUrl(text))
        std::abort();
    return 0;
}
