// The simulator as a whole: the regulator on a pseudo-terminal registered as COMn,
// answering at its own line speed only, with its faults, its wire log and its control
// channel. Both directions take line time: a command counts as heard once its last byte
// could have arrived, and answers leave at ten bit times per byte.
#pragma once

#include "platform/timing/precise_timer.h"
#include "tools/regsim/control_server.h"
#include "tools/regsim/device_link.h"
#include "tools/regsim/fault_rules.h"
#include "tools/regsim/paced_queue.h"
#include "tools/regsim/pty_port.h"
#include "tools/regsim/regulator.h"
#include "tools/regsim/simulator_options.h"
#include "tools/regsim/wire_log.h"

#include <QElapsedTimer>
#include <QObject>

namespace tarn::regsim {

class Simulator : public QObject {
    Q_OBJECT
public:
    explicit Simulator(SimulatorOptions options, QObject* parent = nullptr);
    ~Simulator() override;

    bool start(QString* error);

    QString linkPath() const;
    QString slavePath() const { return port_.slavePath(); }
    QString controlPath() const;
    QString wireLogPath() const;
    int baud() const { return baud_; }

    // One control request (see ControlServer); public so that it can be driven directly.
    QJsonObject control(const QJsonObject& request);

signals:
    void quitRequested();

private:
    qint64 nowUs() const { return clock_.nsecsElapsed() / 1000; }
    void receive(const QByteArray& bytes);
    void tick();
    void schedule();
    void hear(const InputLine& line, qint64 now);
    void send(const Reply& reply, qint64 now);
    void setBaud(int baud, const QString& why);
    QString stateDir() const;

    QJsonObject setItem(const QJsonObject& request);
    QJsonObject setFault(const QJsonObject& request);
    QJsonObject clearFaults(const QJsonObject& request);
    QJsonObject powerCycle(const QJsonObject& request);
    QJsonObject dumpState(const QJsonObject& request);
    QJsonObject setLineSpeed(const QJsonObject& request);
    QJsonObject setMetering(const QJsonObject& request);
    QJsonObject quit(const QJsonObject& request);

    SimulatorOptions options_;
    QString root_;
    Regulator regulator_;
    FaultSet faults_;
    PtyPort port_;
    DeviceLink link_;
    WireLog log_;
    ControlServer control_;
    PacedQueue incoming_;
    PacedQueue outgoing_;
    tarn::timing::PreciseTimer timer_;
    QElapsedTimer clock_;
    int baud_;
    int linesHeard_ = 0;
};

} // namespace tarn::regsim
