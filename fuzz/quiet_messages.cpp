// Linked into every fuzz target: the libraries' warnings about refused input would
// otherwise print a line for each of millions of inputs. A fault still aborts loudly.
#if __has_include(<QtGlobal>)
#include <QtGlobal>

#include <cstdlib>

namespace {

void dropMessage(QtMsgType type, const QMessageLogContext&, const QString&)
{
    if (type == QtFatalMsg)
        std::abort();
}

[[maybe_unused]] const bool quietInstalled = (qInstallMessageHandler(dropMessage), true);

} // namespace
#endif
