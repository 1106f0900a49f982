// The settings screens as the rest of the program reaches them: the box arrays that the
// senders and the offline store read and write (by screen and box index), the shared
// active box, and RefreshScreen, which loads the model into a screen before the main
// window brings it to the front.
#pragma once

#include "configurator/screens/screen_boxes.h"
#include "configurator/screens/editing_state.h"
#include "configurator/screens/screen_controller.h"

#include <map>

namespace tarn::link {
struct LinkState;
class MainWindowServices;
}

namespace tarn::screens {

class ScreenSet : public tarn::screens::ScreenBoxes {
public:
    explicit ScreenSet(EditingState& editing) : editing_(editing) {}

    // A screen controller, or any other box array (the Analysis screen's) by its index.
    void AddScreen(ScreenController& controller);
    void AddBoxArray(int screen, BoxArrayView& boxes);
    ScreenController* Screen(int screen) const;

    bool HasBox(tarn::link::Screen screen, int box) const override;
    QString BoxText(tarn::link::Screen screen, int box) const override;
    void SetBoxText(tarn::link::Screen screen, int box, const QString& text) override;
    void FocusBox(tarn::link::Screen screen, int box) override;
    void RefreshTextBoxes(tarn::link::Screen screen) override;
    int ActiveBoxIndex() const override { return editing_.ActiveBoxIndex; }
    void SetActiveBoxIndex(int box) override { editing_.ActiveBoxIndex = box; }

    // No box is waiting to pass its range check (the connection's close clears it).
    void ClearFailedBox() { editing_.clearFailedBox(); }

private:
    BoxArrayView* Boxes(int screen) const;

    EditingState& editing_;
    std::map<int, ScreenController*> screens_;
    std::map<int, BoxArrayView*> boxArrays_;
};

// Loads the model into the screen, then has the main window bring the current screen
// to the front, which runs its activation.
void RefreshScreen(ScreenSet& screens, tarn::link::LinkState& link, tarn::link::ScreenNavigation& navigation,
                   tarn::link::MeteringControl& meteringControl, tarn::link::Screen screen);

} // namespace tarn::screens
