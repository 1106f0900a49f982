/*
 * Starts FcInit on a thread at construction; wait() and the destructor join it, and joinable()
 * keeps a second join from happening.
 */
#include "platform/ui/font_configuration_preload.h"

#include <fontconfig/fontconfig.h>

namespace tarn::ui {

FontConfigurationPreload::FontConfigurationPreload() : reading_([] { FcInit(); })
{
}

FontConfigurationPreload::~FontConfigurationPreload()
{
    wait();
}

void FontConfigurationPreload::wait()
{
    if (reading_.joinable())
        reading_.join();
}

} // namespace tarn::ui
