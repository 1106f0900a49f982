// One factor for every time-out and pause of the programs. It is 1 in use; tests shrink
// all waits at once with the TARN_TIME_SCALE environment variable or setTimeScale().
#pragma once

namespace tarn {

// The factor in force (1 unless a test set another).
double timeScale();
// A factor that is not a positive finite number puts back 1.
void setTimeScale(double factor);

// A millisecond figure scaled by the factor: rounded, never below 1 ms (so no wait turns
// into "do not wait at all") and never beyond a day. Zero and negative figures stay.
int scaledMs(int ms);

} // namespace tarn
