// For a test that opens the connection through the program's own baud detection, which
// looks at the input a fixed 100 ms after its probe, a time the simulator's answer at
// 4800 baud already fills to three quarters: while it lives, every wait that an answer
// has to beat is five times as long, far beyond what a loaded machine adds to an answer.
// The pauses keep their length (see platform/ui/time_scale.h).
#pragma once

#include "platform/ui/time_scale.h"

namespace tarn::test {

class PatientReplies {
public:
    static constexpr double kScale = 5;

    PatientReplies() : previous_(tarn::timeScale()) { tarn::setTimeScale(kScale); }
    ~PatientReplies() { tarn::setTimeScale(previous_); }
    PatientReplies(const PatientReplies&) = delete;
    PatientReplies& operator=(const PatientReplies&) = delete;

private:
    double previous_;
};

} // namespace tarn::test
