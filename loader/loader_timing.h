#pragma once
// Every wait and reply time-out of the loader's flows, in milliseconds, in one
// place. Tests scale them with the link's time scale (TARN_TIME_SCALE): the pauses
// as scaledMs() does, the waits the unit's answer has to beat as scaledReplyMs() does.
namespace tarn::loader {

struct LoaderTiming {
    int probeSettleMs = 250;          // after the first wake-up CR
    int probeAnswerMs = 1000;         // for the prompt after the second CR
    int identityTimeoutMs = 1000;     // "VER" before programming and on request
    int enterBootLoaderTimeoutMs = 10000;
    int afterEnterBootLoaderMs = 100;
    int eraseTimeoutMs = 10000;
    int afterEraseMs = 1000;
    int beforeListingIdentityMs = 1500;
    int beforeTransferMs = 1500;
    int afterStreamMs = 1000;         // also the time the last line has to be answered
    int rebootMs = 2000;
    int newIdentityTimeoutMs = 2000;
    int afterBaudSwitchMs = 1000;
    int defaultsTimeoutMs = 4000;
    int afterDefaultsMs = 1000;
    int saveTimeoutMs = 4000;
    int afterSaveMs = 1000;
    int beforeCompleteMs = 1000;
    int drainSlackMs = 5000;          // a line that does not leave the port by then never will
};

// The table under the link's time scale (never below 1 ms per entry).
LoaderTiming loaderTiming();

} // namespace tarn::loader
