/*
 * Checks processor binding through the calling thread's affinity mask: binding narrows it to the
 * lowest-numbered processor the test began with, a thread started afterwards inherits that narrow
 * mask, and releasing inside that thread restores the starting mask for it alone.
 */
#include "platform/process/processor_binding.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <thread>

namespace {

cpu_set_t processorsOfThisThread()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    // Pid 0 reads the calling thread's own mask, so each thread that calls this sees its own set.
    EXPECT_EQ(::sched_getaffinity(0, sizeof(set), &set), 0);
    return set;
}

int firstOf(const cpu_set_t& set)
{
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &set))
            return cpu;
    return -1;
}

} // namespace

// The program's threads stay on its first processor; a thread that releases the
// binding (the installer's) runs on every processor the program started with.
TEST(ProcessorBinding, AReleasedThreadGetsBackTheProcessorsTheProgramStartedWith)
{
    const cpu_set_t start = processorsOfThisThread();
    // With one processor, the bound and released masks would equal the start mask, and the checks
    // could not tell them apart.
    if (CPU_COUNT(&start) < 2)
        GTEST_SKIP() << "the test process may run on one processor only";

    tarn::process::BindToFirstProcessor();
    const cpu_set_t bound = processorsOfThisThread();
    EXPECT_EQ(CPU_COUNT(&bound), 1);
    EXPECT_TRUE(CPU_ISSET(firstOf(start), &bound));

    cpu_set_t inherited, released;
    std::thread([&] {
        inherited = processorsOfThisThread();
        tarn::process::ReleaseProcessorBinding();
        released = processorsOfThisThread();
    }).join();
    // A new thread starts with its creator's mask, so it begins bound.
    EXPECT_TRUE(CPU_EQUAL(&inherited, &bound));
    EXPECT_TRUE(CPU_EQUAL(&released, &start));
    const cpu_set_t afterwards = processorsOfThisThread();
    // The release in the other thread leaves this thread's binding unchanged.
    EXPECT_TRUE(CPU_EQUAL(&afterwards, &bound));
}
