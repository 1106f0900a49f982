/*
 * Sets the flag before emitting, so every wait woken by the signal already sees isCancelled()
 * true.
 */
#include "platform/ui/canceller.h"

namespace tarn::ui {

void Canceller::cancel()
{
    cancelled_ = true;
    emit cancelled();
}

} // namespace tarn::ui
