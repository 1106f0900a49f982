// The settings screens' numeric boxes as the senders and the offline store see them.
// The screen set implements it; a box is named by its screen and its index in that
// screen's box array.
#pragma once

#include "configurator/link/screen_number.h"

#include <QString>

namespace tarn::screens {

class ScreenBoxes {
public:
    virtual ~ScreenBoxes() = default;

    // Whether the screen's box array holds that index.
    virtual bool HasBox(tarn::link::Screen screen, int box) const = 0;
    virtual QString BoxText(tarn::link::Screen screen, int box) const = 0;
    virtual void SetBoxText(tarn::link::Screen screen, int box, const QString& text) = 0;
    virtual void FocusBox(tarn::link::Screen screen, int box) = 0;

    // Fills a screen's boxes from the settings model again.
    virtual void RefreshTextBoxes(tarn::link::Screen screen) = 0;

    // The box the user typed in last, shared by all screens.
    virtual int ActiveBoxIndex() const = 0;
    virtual void SetActiveBoxIndex(int box) = 0;
};

} // namespace tarn::screens
