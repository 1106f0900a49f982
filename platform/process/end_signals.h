// The signals that ask a program to end (SIGINT, SIGTERM, SIGHUP, and any others a
// program names) arrive as an ordinary event of its event loop, so that the program
// ends the way its own Exit does. The signal handler only writes the signal's number
// to a socket pair; a socket notifier reads it inside whichever loop runs, nested
// waits and dialogs included.
#pragma once

#include <QObject>

#include <vector>

class QSocketNotifier;

namespace tarn::process {

// SIGINT, SIGTERM, SIGHUP: the keyboard, a stop request, the session or terminal gone.
std::vector<int> EndRequests();

class EndSignals : public QObject {
    Q_OBJECT
public:
    explicit EndSignals(QObject* parent = nullptr);
    // Puts the default actions back.
    ~EndSignals() override;
    // One watcher per process: the handlers write to its socket pair.
    bool install(const std::vector<int>& signalNumbers, QString* error);

signals:
    void signalled(int signalNumber);

private:
    QSocketNotifier* notifier_ = nullptr;
    std::vector<int> installed_;
};

// 128 plus the signal's number: the status a shell reports for a program a signal ended.
int ExitStatusFor(int signalNumber);

} // namespace tarn::process
