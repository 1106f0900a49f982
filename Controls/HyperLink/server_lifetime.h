#pragma once
// Counts what keeps the library in use: live objects it made and locks a host holds on it.
// The library may be unloaded only when both are zero.

namespace tarn::hyperlink {

void serverObjectCreated();
void serverObjectDestroyed();
int liveServerObjects();
void lockServer(bool lock);
int serverLocks();
bool serverCanUnload();

// Ties the count to an object's life by being one of its members.
class ServerObjectCount {
public:
    ServerObjectCount() { serverObjectCreated(); }
    ServerObjectCount(const ServerObjectCount&) { serverObjectCreated(); }
    ServerObjectCount& operator=(const ServerObjectCount&) = default;
    ~ServerObjectCount() { serverObjectDestroyed(); }
};

} // namespace tarn::hyperlink
