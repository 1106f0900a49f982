// The one store through which workers and the installer run tell the wizard what
// they are doing, and the wizard's cancel request going the other way.
#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tarn::setup {

// Markers in the text argument of SetProgressStatus.
inline const QString kProgressKeepText = QStringLiteral("$IGNORE$");
inline const QString kProgressStoredValues = QStringLiteral("$QOPF$");

class ProgressStatus {
public:
    struct Snapshot {
        QString text;
        qint64 position = 0;
        qint64 maximum = 0;
        qint64 minimum = 0;
    };

    // Any thread. Position -1 keeps the stored numbers; "$IGNORE$" keeps the stored
    // text; "$QOPF$" changes nothing.
    void SetProgressStatus(const QString& text, qint64 position, qint64 maximum, qint64 minimum);
    Snapshot snapshot() const;

    // The cancel the user confirmed (endCancelQuestion) is cleared when the next dialog
    // shows.
    void clearCancel() { m_cancel.store(false); }
    // -1 when a cancel is requested, else 1.
    int GetCancelState() const { return m_cancel.load() ? -1 : 1; }

    // The cancel question is on screen (main thread): workers that ask
    // AwaitCancelAnswer wait for the answer, which requests the cancel when it is yes.
    void beginCancelQuestion();
    void endCancelQuestion(bool cancel);
    // Any thread: blocks while the question is open; true when a cancel is requested.
    bool AwaitCancelAnswer();

private:
    mutable std::mutex m_lock;
    Snapshot m_status;
    std::atomic<bool> m_cancel{false};
    bool m_asking = false; // under m_lock
    std::condition_variable m_answered;
};

} // namespace tarn::setup
