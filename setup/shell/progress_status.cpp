#include "setup/shell/progress_status.h"

namespace tarn::setup {

void ProgressStatus::SetProgressStatus(const QString& text, qint64 position, qint64 maximum, qint64 minimum)
{
    std::lock_guard guard(m_lock);
    if (text == kProgressStoredValues)
        return;
    if (position != -1) {
        m_status.position = position;
        m_status.maximum = maximum;
        m_status.minimum = minimum;
    }
    if (text != kProgressKeepText)
        m_status.text = text;
}

ProgressStatus::Snapshot ProgressStatus::snapshot() const
{
    std::lock_guard guard(m_lock);
    return m_status;
}

bool ProgressStatus::RefreshProgressDialog(bool silent, bool passCancel)
{
    std::lock_guard guard(m_lock);
    const bool cancel = m_cancel.load();
    if (passCancel)
        m_installerCancelled.store(cancel);
    return silent ? false : cancel;
}

} // namespace tarn::setup
