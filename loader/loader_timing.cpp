#include "loader/loader_timing.h"

#include "configurator/link/common/timing.h"

namespace tarn::loader {

LoaderTiming loaderTiming()
{
    LoaderTiming t;
    int* pauses[] = {&t.probeSettleMs, &t.afterEnterBootLoaderMs, &t.afterEraseMs, &t.beforeListingIdentityMs,
                     &t.beforeTransferMs, &t.rebootMs, &t.afterBaudSwitchMs, &t.afterDefaultsMs,
                     &t.afterSaveMs, &t.beforeCompleteMs};
    // The waits the unit's answer (or the port's sending) has to beat: never shortened,
    // or a late but sound answer would be missed on a loaded machine.
    int* replyWindows[] = {&t.probeAnswerMs, &t.identityTimeoutMs, &t.enterBootLoaderTimeoutMs,
                           &t.eraseTimeoutMs, &t.afterStreamMs, &t.newIdentityTimeoutMs,
                           &t.defaultsTimeoutMs, &t.saveTimeoutMs, &t.drainSlackMs};
    static_assert(sizeof(LoaderTiming) / sizeof(int) == sizeof(pauses) / sizeof(int*) + sizeof(replyWindows) / sizeof(int*),
                  "a new entry of LoaderTiming must be listed as a pause or a reply window");
    for (int* pause : pauses)
        *pause = tarn::scaledMs(*pause);
    for (int* window : replyWindows)
        *window = tarn::scaledReplyMs(*window);
    return t;
}

} // namespace tarn::loader
