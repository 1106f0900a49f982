// The six screens' captions, which the main window's caption ends with.
#pragma once

#include <QString>

namespace tarn::mainwin {

// "System Configuration", ..., "Metering, Operation and Alarms"; empty outside 0 to 5.
QString ScreenCaption(int screen);

} // namespace tarn::mainwin
