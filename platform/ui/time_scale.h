// One factor for every time-out and pause of the programs. It is 1 in use; tests set it
// with the TARN_TIME_SCALE environment variable or setTimeScale(). A factor below 1
// shortens the pauses, which only pass time; a factor above 1 lengthens the waits an
// answer has to beat, so that a test on a loaded machine does not depend on how soon
// the other side is scheduled. Neither is ever moved the other way: a pause never grows
// and a reply window never shrinks.
#pragma once

namespace tarn {

// The factor in force (1 unless a test set another).
double timeScale();
// A factor that is not a positive finite number puts back 1.
void setTimeScale(double factor);

// A pause scaled by a factor below 1: rounded, never below 1 ms (so no wait turns into
// "do not wait at all"). A factor above 1 leaves it. Zero and negative figures stay.
int scaledMs(int ms);

// A wait that an answer has to beat (a reply time-out, or a fixed time after which the
// input is looked at) scaled by a factor above 1, never beyond a day. A factor below 1
// leaves it: a late but sound answer must still count.
int scaledReplyMs(int ms);

} // namespace tarn
