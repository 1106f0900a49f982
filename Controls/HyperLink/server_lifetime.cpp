#include "Controls/HyperLink/server_lifetime.h"

#include <atomic>

namespace tarn::hyperlink {
namespace {

std::atomic<int> liveObjects{0};
std::atomic<int> locks{0};

} // namespace

void serverObjectCreated()
{
    ++liveObjects;
}

void serverObjectDestroyed()
{
    --liveObjects;
}

int liveServerObjects()
{
    return liveObjects.load();
}

void lockServer(bool lock)
{
    if (lock) {
        ++locks;
        return;
    }
    // An unlock without a lock must not push the count below zero and pin the library forever.
    int current = locks.load();
    while (current > 0 && !locks.compare_exchange_weak(current, current - 1)) {
    }
}

int serverLocks()
{
    return locks.load();
}

bool serverCanUnload()
{
    return liveObjects.load() == 0 && locks.load() == 0;
}

} // namespace tarn::hyperlink
