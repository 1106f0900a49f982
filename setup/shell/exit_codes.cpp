/*
 * Passes exit codes 0..255 through unchanged and turns every other code into
 * kExitStatusOutOfRange.
 */
#include "setup/shell/exit_codes.h"

namespace tarn::setup {

int ProcessExitStatus(int exitCode)
{
    if (exitCode >= 0 && exitCode <= 255)
        return exitCode;
    return kExitStatusOutOfRange;
}

} // namespace tarn::setup
