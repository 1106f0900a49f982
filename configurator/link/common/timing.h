// Every named time-out and pause of the regulator link, in milliseconds, in one table.
// Code reads them through tarn::timing(); tests shrink them all at once with a time
// scale (the TARN_TIME_SCALE environment variable, or setTimeScale()).
#pragma once

namespace tarn {

struct Timing {
    // Reply time-out of an ordinary command exchange.
    int ReplyTimeoutMs = 1500;
    // Reply time-out of the alarm poll "STATUS".
    int StatusTimeoutMs = 1000;
    // Reply time-out of edits to the vpf and Calib groups.
    int ShortEditTimeoutMs = 500;
    // Pause after "read cnf 1=" before the baud detection looks at the input.
    int BaudProbeWaitMs = 100;
    // Pause after the upgrade backup's raw identity probe before its input is read.
    int IdentityProbeWaitMs = 1000;
    // Pause before and after the "access" line at program exit, and after the
    // "help" line of the close menu.
    int LineSettleMs = 100;
    // Pause after the factory menu's "Defaultall" and "Exit" lines.
    int FactoryCommandPauseMs = 50;
    // Pause before the firmware version query, and before its one retry.
    int VersionQueryLeadMs = 200;
    // Pause after each firmware version query.
    int VersionQueryTrailMs = 100;
    // Pause after the version read while the connection opens.
    int OpenSettleMs = 10;
};

// The table in force: the defaults above multiplied by the time scale.
const Timing& timing();

// The factor applied to every entry (1 unless a test set another). Scaled entries are
// rounded and never drop below 1 ms, so no wait turns into "do not wait at all".
double timeScale();
void setTimeScale(double factor);

// A caller's own millisecond figure scaled the same way, for waits that are no entry
// of the table (a test's generous upper bound, for example).
int scaledMs(int ms);

} // namespace tarn
