/*
 * A null services pointer falls back to the context's own do-nothing EngineServices.
 */
#include "setup/engine/engine_context.h"

namespace tarn::setup {

EngineContext::EngineContext(EngineServices* services)
    : m_services(services ? services : &m_nullServices)
{
    // The sink reads m_services at each call, so setServices also redirects later traces.
    ScriptVariables.setTraceSink([this](const QString& line) { m_services->WriteTraceLog(line); });
}

void EngineContext::setServices(EngineServices* services)
{
    m_services = services ? services : &m_nullServices;
}

} // namespace tarn::setup
