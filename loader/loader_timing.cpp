#include "loader/loader_timing.h"

#include "configurator/link/common/timing.h"

namespace tarn::loader {

LoaderTiming loaderTiming()
{
    LoaderTiming t;
    int* fields[] = {&t.probeSettleMs, &t.probeAnswerMs, &t.identityTimeoutMs, &t.enterBootLoaderTimeoutMs,
                     &t.afterEnterBootLoaderMs, &t.eraseTimeoutMs, &t.afterEraseMs, &t.beforeListingIdentityMs,
                     &t.beforeTransferMs, &t.afterStreamMs, &t.rebootMs, &t.newIdentityTimeoutMs,
                     &t.afterBaudSwitchMs, &t.defaultsTimeoutMs, &t.afterDefaultsMs, &t.saveTimeoutMs,
                     &t.afterSaveMs, &t.beforeCompleteMs, &t.drainSlackMs};
    for (int* field : fields)
        *field = tarn::scaledMs(*field);
    return t;
}

} // namespace tarn::loader
