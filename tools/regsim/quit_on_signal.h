// Ends the event loop on SIGINT, SIGTERM, SIGHUP and SIGQUIT, so that the simulator removes its port link
// and control socket on the way out. The signal handler only writes to a pipe; the loop
// reads it like any other event.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace tarn::regsim {

class QuitOnSignal : public QObject {
    Q_OBJECT
public:
    explicit QuitOnSignal(QObject* parent = nullptr);
    ~QuitOnSignal() override;
    bool install(QString* error);

signals:
    void signalled(int signalNumber);

private:
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace tarn::regsim
