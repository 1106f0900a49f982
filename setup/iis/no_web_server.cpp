// This machine has no web server whose configuration the setup program could change.
#include "setup/iis/web_server.h"

namespace tarn::setup {

std::unique_ptr<WebServerNamespace> CreateWebServerNamespace()
{
    throw WebServerError(QStringLiteral("No web server configuration is available on this machine."));
}

} // namespace tarn::setup
