// The six screens of the main window, numbered as its Screens menu, its screen bar and
// each screen's tag number them.
#pragma once

#include <optional>

namespace tarn::link {

enum class Screen : int {
    SystemConfig = 0,
    Adjustments = 1,
    ControlGain = 2,
    Analysis = 3,
    Protection = 4,
    Metering = 5,
};

inline constexpr int ScreenCount = 6;

constexpr int ScreenNumber(Screen screen)
{
    return static_cast<int>(screen);
}

// A screen number that names no screen (a tag not yet set) gives nothing.
constexpr bool IsScreenNumber(int number)
{
    return number >= 0 && number < ScreenCount;
}

constexpr std::optional<Screen> ScreenFromNumber(int number)
{
    if (!IsScreenNumber(number))
        return std::nullopt;
    return static_cast<Screen>(number);
}

} // namespace tarn::link
