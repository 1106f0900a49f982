// The hourglass pointer while the program works. Scopes nest: the pointer stays busy
// until the last one ends. Code and tests can ask whether it is busy.
#pragma once

namespace tarn::ui {

class BusyPointer {
public:
    BusyPointer();
    ~BusyPointer();
    BusyPointer(const BusyPointer&) = delete;
    BusyPointer& operator=(const BusyPointer&) = delete;

    // Ends this scope's share early (the arrow comes back if no other scope is busy).
    void release();

    static bool isBusy();

private:
    bool held_ = true;
};

} // namespace tarn::ui
