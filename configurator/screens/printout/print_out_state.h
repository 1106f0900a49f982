// What the user gave for the top of the print-out, kept from one print-out to the next
// for the whole program run.
#pragma once

#include <QString>

#include <array>

namespace tarn::screens::printout {

struct PrintOutState {
    // Index 0 the title, 1 the serial number, 2 the comments, as typed.
    std::array<QString, 3> PrintUserInfo;
    // Set when the user left the user information box with OK.
    bool PrintUserInfoGiven = false;
};

} // namespace tarn::screens::printout
