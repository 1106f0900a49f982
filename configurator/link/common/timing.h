// Every named time-out and pause of the regulator link, in milliseconds, in one table.
// Code reads them through tarn::timing(); tests shrink them all at once with the time
// scale every program shares.
#pragma once

#include "platform/ui/time_scale.h"

namespace tarn {

struct Timing {
    // Reply time-out of an ordinary command exchange.
    int ReplyTimeoutMs = 1500;
    // Reply time-out of the alarm poll "STATUS".
    int StatusTimeoutMs = 1000;
    // Reply time-out of edits to the vpf and Calib groups.
    int ShortEditTimeoutMs = 500;
    // Time after "read cnf 1=" before the baud detection looks at the input.
    int BaudProbeWaitMs = 100;
    // Time after the upgrade backup's raw identity probe before its input is read.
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

// The table in force: the pauses above scaled by scaledMs(), the waits the regulator's
// answer has to beat (the three reply time-outs and the two probes' times) by
// scaledReplyMs(). Those are never shortened: a short one is missed on a loaded machine,
// where the answer is late but sound.
const Timing& timing();

} // namespace tarn
