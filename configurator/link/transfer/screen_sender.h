// Sending the setting the user has just entered on the current screen. The screens call
// SendScreenData on Enter while the connection is open; the main window's send command
// calls it too.
#pragma once

#include "configurator/link/transfer/transfer_context.h"

namespace tarn::link {

// Screen indexes as the main window numbers its screens.
inline constexpr int SystemConfigScreen = 0;
inline constexpr int AdjustmentsScreen = 1;
inline constexpr int ControlGainScreen = 2;
inline constexpr int AnalysisScreen = 3;
inline constexpr int ProtectionScreen = 4;

// Shows the wait box, brings the System Configuration screen's sensing boxes onto the
// values the regulator accepts, runs the Control Gain screen's own path, and otherwise
// sends the active box through the current screen's sender. Whatever way it ends, the
// wait box is hidden with its resting caption, the pointer is the arrow again and
// CommBusy is as it was before.
void SendScreenData(TransferContext& c);

// The sender of the current screen for the active box. False when the box's text
// could not be read as a number (nothing was sent for it): the caller stops there.
bool SendActiveScreenSetting(TransferContext& c);

bool SendConfigurationSetting(TransferContext& c);
bool SendAdjustmentSetting(TransferContext& c);
bool SendGainSetting(TransferContext& c);
bool SendAnalysisSetting(TransferContext& c);
bool SendProtectionSetting(TransferContext& c);

// The text the System Configuration screen's sensing voltage box takes before it is
// sent: the nearest voltage the regulator accepts for a typed number.
QString AcceptedSensingVoltageText(double typed, const QString& current);

} // namespace tarn::link
