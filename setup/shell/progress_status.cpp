/*
 * Keeps the latest progress text and numbers under one mutex, and lets workers wait on a condition
 * variable while the main thread asks the user whether to cancel.
 */
#include "setup/shell/progress_status.h"

namespace tarn::setup {

void ProgressStatus::SetProgressStatus(const QString& text, qint64 position, qint64 maximum, qint64 minimum)
{
    std::lock_guard guard(m_lock);
    if (text == kProgressStoredValues)
        return;
    // A position of -1 leaves all three stored numbers as they are, not only the position.
    if (position != -1) {
        m_status.position = position;
        m_status.maximum = maximum;
        m_status.minimum = minimum;
    }
    if (text != kProgressKeepText)
        m_status.text = text;
}

void ProgressStatus::beginCancelQuestion()
{
    std::lock_guard guard(m_lock);
    m_asking = true;
}

void ProgressStatus::endCancelQuestion(bool cancel)
{
    {
        std::lock_guard guard(m_lock);
        if (cancel)
            m_cancel.store(true);
        m_asking = false;
    }
    // Notifies after the lock is released, so the woken workers can take it at once.
    m_answered.notify_all();
}

bool ProgressStatus::AwaitCancelAnswer()
{
    std::unique_lock lock(m_lock);
    m_answered.wait(lock, [this] { return !m_asking; });
    return m_cancel.load();
}

ProgressStatus::Snapshot ProgressStatus::snapshot() const
{
    std::lock_guard guard(m_lock);
    return m_status;
}


} // namespace tarn::setup
