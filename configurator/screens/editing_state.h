// The editing state the settings screens share: the value each box held when it got the
// focus, the box typed in last and the box whose range check failed. One instance per
// program run, beside the link state.
#pragma once

#include <algorithm>
#include <array>
#include <vector>

namespace tarn::screens {

// A box of one screen's box array.
struct BoxRef {
    int screen = -1;
    int box = -1;
    friend bool operator==(const BoxRef&, const BoxRef&) = default;
};

// The neutral value of FailedBox: no box of any screen.
inline constexpr BoxRef NullObject{};

inline constexpr int TextBoxSlots = 151;

struct EditingState {
    // Indexed by the box's index alone, so box 3 of every screen shares slot 3.
    std::array<double, TextBoxSlots> TextBoxValues{};
    int ActiveBoxIndex = 0;
    BoxRef FailedBox = NullObject;
    bool FailedBoxPending = false;
    bool AlarmTimerRunning = false;
    // Boxes left while another box waited to pass its check: their text was never
    // range-tested, so nothing may store or send it until it is.
    std::vector<BoxRef> UncheckedBoxes;

    double savedValue(int box) const
    {
        return box >= 0 && box < TextBoxSlots ? TextBoxValues[static_cast<std::size_t>(box)] : 0.0;
    }
    void saveValue(int box, double value)
    {
        if (box >= 0 && box < TextBoxSlots)
            TextBoxValues[static_cast<std::size_t>(box)] = value;
    }
    // True while another box than `box` waits to pass its check.
    bool pendingOnOther(const BoxRef& box) const { return FailedBoxPending && FailedBox != box; }
    bool isUnchecked(const BoxRef& box) const
    {
        return std::find(UncheckedBoxes.begin(), UncheckedBoxes.end(), box) != UncheckedBoxes.end();
    }
    void markUnchecked(const BoxRef& box)
    {
        if (!isUnchecked(box))
            UncheckedBoxes.push_back(box);
    }
    void markChecked(const BoxRef& box) { std::erase(UncheckedBoxes, box); }
    void clearFailedBox()
    {
        FailedBox = NullObject;
        FailedBoxPending = false;
    }
};

} // namespace tarn::screens
