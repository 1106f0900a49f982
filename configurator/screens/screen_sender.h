// Sending the setting the user has just entered on the current screen. The screens call
// SendScreenData on Enter while the connection is open; the main window's send command
// and the PID window call it too. Each screen's sender finds the group, item and scale
// of the active box in that screen's box table.
#pragma once

#include "configurator/screens/screen_traffic.h"

#include <QString>

namespace tarn::screens {


// Shows the wait box, brings the System Configuration screen's sensing boxes onto the
// values the regulator accepts, runs the Control Gain screen's own path, and otherwise
// sends the active box through the current screen's sender. Whatever way it ends, the
// wait box is hidden with its resting caption, the pointer is the arrow again and
// CommBusy is as it was before.
void SendScreenData(ScreenTraffic& c);

// The sender of the current screen for the active box. False when the box's text
// could not be read as a number (nothing was sent for it): the caller stops there.
bool SendActiveScreenSetting(ScreenTraffic& c);

bool SendConfigurationSetting(ScreenTraffic& c);
bool SendAdjustmentSetting(ScreenTraffic& c);
bool SendGainSetting(ScreenTraffic& c);
bool SendAnalysisSetting(ScreenTraffic& c);
bool SendProtectionSetting(ScreenTraffic& c);

// The text the System Configuration screen's sensing voltage box takes before it is
// sent: the nearest voltage the regulator accepts for a typed number.
QString AcceptedSensingVoltageText(double typed, const QString& current);

} // namespace tarn::screens
