// The pattern every long operation of the setup program follows: a worker thread with
// a done flag and a terminated flag, and a waiting loop on the main thread that keeps
// the wizard alive (or, in a silent run, simply waits for the thread).
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tarn::setup {

struct EngineContext;

// How often an interactive wait wakes at the latest to look at the cancel state.
inline constexpr int kWorkerHeartbeatMs = 100;

class Worker {
public:
    Worker() = default;
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;
    virtual ~Worker(); // waits for the thread

    // Clears the flags and starts the thread.
    void start();
    bool done() const { return m_done.load(); }
    // Asks the worker to stop at its next check; it still sets its done flag.
    void terminate() { m_terminated.store(true); }
    bool terminated() const { return m_terminated.load(); }
    // Blocks until the thread has ended, without handling any window message.
    void waitUntilFinished();
    // Blocks at most ms for the done flag; true when it is set.
    bool waitFor(int ms);

    // Stops waiting for a worker that did not end in time: its thread runs on, detached,
    // and deletes the worker when it ends. One that has already ended is deleted now.
    static void Abandon(std::unique_ptr<Worker> worker);

protected:
    // The work; runs on the worker thread and checks terminated() where it can stop.
    virtual void Execute() = 0;

private:
    // Sets the done flag; true when the worker was abandoned and must delete itself.
    bool finish();

    std::thread m_thread;
    std::atomic<bool> m_done{false};
    std::atomic<bool> m_terminated{false};
    bool m_abandoned = false; // under m_lock
    std::mutex m_lock;
    std::condition_variable m_finished;
};

// One step of every wait loop: interactive, handle one window message (waiting for
// one); silent, wait for the worker's thread (return at once without one).
void WaitForWorker(EngineContext& ctx, Worker* worker);

// The starting code's loop: raises the busy flag, starts the worker, runs eachPass and
// WaitForWorker until the done flag is set (asking the worker to stop whenever the user
// cancelled, when cancellable), lowers the busy flag.
void RunWorker(EngineContext& ctx, Worker& worker, bool cancellable, const std::function<void()>& eachPass = {});

} // namespace tarn::setup
