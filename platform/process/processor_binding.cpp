/*
 * BindToFirstProcessor reads the thread's allowed processors, binds it to the lowest-numbered one
 * and records the full set; ReleaseProcessorBinding sets the recorded set again. g_bound, stored
 * with release and loaded with acquire, publishes g_startProcessors.
 */
#include "platform/process/processor_binding.h"

#include <atomic>

#include <sched.h>

namespace tarn::process {

namespace {

// Written once before the binding is published; read by threads started after it.
cpu_set_t g_startProcessors;
std::atomic<bool> g_bound{false};

} // namespace

void BindToFirstProcessor()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) != 0)
        return;
    // Stops at the first allowed processor; an empty set changes nothing.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &allowed))
            continue;
        cpu_set_t first;
        CPU_ZERO(&first);
        CPU_SET(cpu, &first);
        if (::sched_setaffinity(0, sizeof(first), &first) != 0)
            return;
        // Only the first binding records, so a second call keeps the original set instead of the
        // single processor the first call left.
        if (!g_bound.load(std::memory_order_acquire)) {
            g_startProcessors = allowed;
            g_bound.store(true, std::memory_order_release);
        }
        return;
    }
}

void ReleaseProcessorBinding()
{
    if (g_bound.load(std::memory_order_acquire))
        ::sched_setaffinity(0, sizeof(g_startProcessors), &g_startProcessors);
}

} // namespace tarn::process
