/*
 * Maps screen numbers 0 to 5 to fixed captions from a static table; any other number gives an
 * empty string.
 */
#include "configurator/mainwin/screen_captions.h"

#include <array>

namespace tarn::mainwin {

QString ScreenCaption(int screen)
{
    static const std::array<const char*, 6> Captions{"System Configuration", "Setting Adjustments", "Control Gain",
                                                     "Analysis", "Protection Settings",
                                                     "Metering, Operation and Alarms"};
    // Both bounds are checked before indexing, so -1 or 6 gives an empty caption.
    return screen >= 0 && screen < int(Captions.size()) ? QString::fromLatin1(Captions[std::size_t(screen)])
                                                        : QString();
}

} // namespace tarn::mainwin
