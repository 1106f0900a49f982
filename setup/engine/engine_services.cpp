/*
 * Message pumping through the Qt event loop; both calls do nothing when no QCoreApplication
 * exists.
 */
#include "setup/engine/engine_services.h"

#include <QCoreApplication>
#include <QEventLoop>

namespace tarn::setup {

void EngineServices::ProcessPendingMessages(int)
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void EngineServices::ProcessOneMessage()
{
    // WaitForMoreEvents blocks until some event arrives.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace tarn::setup
