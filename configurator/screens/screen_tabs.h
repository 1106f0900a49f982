// The tab page each tabbed screen showed last, so a screen that comes back shows it
// again. It belongs to the main window's state; the screens read and set it.
#pragma once

namespace tarn::screens {

struct ScreenTabs {
    int SystemConfigTab = 0;
    int AdjustmentsTab = 0;
    int ControlGainTab = 0;
    int ProtectionTab = 0;
    int AnalysisTab = 0;
};

} // namespace tarn::screens
