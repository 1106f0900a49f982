// The system's font configuration, read on a thread of its own at a program's start.
#pragma once

#include <thread>

namespace tarn::ui {

// Reading the font configuration (dozens of configuration files) costs as much as the
// rest of a program's start before its first window, and a window cannot be laid out
// without it. Made before the QApplication, this reads it while the application
// connects to the display; wait() before the first text is measured, so that Qt finds
// it read rather than reading it a second time.
class FontConfigurationPreload {
public:
    FontConfigurationPreload();
    ~FontConfigurationPreload(); // waits
    FontConfigurationPreload(const FontConfigurationPreload&) = delete;
    FontConfigurationPreload& operator=(const FontConfigurationPreload&) = delete;

    void wait();

private:
    std::thread reading_;
};

} // namespace tarn::ui
