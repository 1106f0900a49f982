// Waits that keep the user interface alive: a nested event loop that sleeps until an
// event arrives and checks its condition after each one. Handlers of menus, timers and
// incoming data run inside the wait, and may themselves wait; each wait keeps its own
// deadline.
#pragma once

#include <functional>

namespace tarn::ui {

class Canceller;

enum class WaitEnd { Condition, Deadline, Cancelled };

// Runs events until `condition` holds, `timeoutMs` has passed or `canceller` is
// cancelled, and says which. The condition is checked first (also before the first
// event), then the canceller, then the deadline. A negative timeout waits without a
// deadline. Anything the condition depends on must change in an event of this thread
// (a timer, a signal, incoming data), which wakes the wait; it is never polled.
WaitEnd WaitUntil(const std::function<bool()>& condition, int timeoutMs, const Canceller* canceller = nullptr);

// WaitUntil with a condition that never holds: ends by Deadline or Cancelled.
WaitEnd Delay(int ms, const Canceller* canceller = nullptr);

} // namespace tarn::ui
