#include "setup/engine/worker.h"

#include "setup/engine/engine_context.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <memory>

namespace tarn::setup {

Worker::~Worker()
{
    if (m_thread.joinable())
        m_thread.join();
}

void Worker::start()
{
    if (m_thread.joinable())
        m_thread.join();
    m_done.store(false);
    m_terminated.store(false);
    m_thread = std::thread([this] {
        try {
            Execute();
        } catch (...) {
            // A worker reports failure through its results; it must never take the
            // process down or leave its waiter hanging.
        }
        if (finish())
            delete this;
    });
}

bool Worker::finish()
{
    {
        std::lock_guard guard(m_lock);
        m_done.store(true);
        if (m_abandoned)
            return true;
    }
    m_finished.notify_all();
    // Wakes an interactive wait that sleeps until the next window message.
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
    return false;
}

bool Worker::waitFor(int ms)
{
    std::unique_lock lock(m_lock);
    return m_finished.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_done.load(); });
}

void Worker::Abandon(std::unique_ptr<Worker> worker)
{
    if (!worker)
        return;
    {
        std::lock_guard guard(worker->m_lock);
        if (!worker->m_done.load()) {
            worker->m_abandoned = true;
            worker->m_thread.detach();
            worker.release(); // the thread deletes it when it ends
            return;
        }
    }
    // Already done: the destructor joins the thread.
}

void Worker::waitUntilFinished()
{
    {
        std::unique_lock lock(m_lock);
        m_finished.wait(lock, [this] { return m_done.load(); });
    }
    if (m_thread.joinable())
        m_thread.join();
}

void WaitForWorker(EngineContext& ctx, Worker* worker)
{
    if (!ctx.run.SilentMode) {
        if (worker && worker->done())
            return;
        ctx.services().ProcessOneMessage();
        return;
    }
    if (worker)
        worker->waitUntilFinished();
}

void RunWorker(EngineContext& ctx, Worker& worker, bool cancellable, const std::function<void()>& eachPass)
{
    ctx.busy = true;
    // An interactive wait sleeps until the next window message; this timer makes sure
    // one comes, so a cancel is seen even when nothing else happens on screen.
    std::unique_ptr<QTimer> heartbeat;
    if (!ctx.run.SilentMode && QCoreApplication::instance()) {
        heartbeat = std::make_unique<QTimer>();
        heartbeat->setInterval(kWorkerHeartbeatMs);
        heartbeat->start();
    }
    worker.start();
    while (!worker.done()) {
        if (eachPass)
            eachPass();
        WaitForWorker(ctx, &worker);
        if (cancellable && ctx.services().GetCancelState() == -1)
            worker.terminate();
    }
    worker.waitUntilFinished();
    ctx.busy = false;
}

} // namespace tarn::setup
