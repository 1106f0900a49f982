// Starts the regulator simulator for a test: a fresh machine root (exported as
// TARN_ROOT for the test process too), the simulator registered there as COMn, and its
// control channel at hand. The process ends with the object.
//
//   tarn::test::RegSim sim({.port = 3});
//   ASSERT_TRUE(sim.isRunning()) << sim.errorText().toStdString();
//   // open sim.devicePath() (== <root>/dosdevices/com3) as the serial port
//   sim.setFault("mode=silent;count=1;match=Read cnf*");
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

namespace tarn::test {

struct RegSimOptions {
    int port = 1;
    int baud = 4800;
    QString model;       // empty: the simulator's own ("Tarn Q750")
    QString version;     // empty: the simulator's own ("1.06.02 PC.01")
    bool bootLoader = false;
    bool meteringPromptOnly = false; // metering records end with ">" alone
    QStringList faults;  // fault specs as "--fault" takes them
    QString root;        // empty: a fresh temporary machine root that the RegSim owns
    int startTimeoutMs = 60000;  // far beyond a start on a loaded machine
};

// One line of the wire log.
struct WireEntry {
    double timeMs = 0;  // since the simulator started
    QString dir;        // "rx", "tx" or "event"
    int baud = 0;       // rx: the client's speed; tx and event: the simulator's
    QByteArray text;
    bool dropped = false; // rx at a speed that did not match: the simulator ignored it
    double pauseMs = 0;   // tx: quiet time the regulator kept on purpose before this piece
};

class RegSim {
public:
    explicit RegSim(RegSimOptions options = {});
    ~RegSim();
    RegSim(const RegSim&) = delete;
    RegSim& operator=(const RegSim&) = delete;

    // Started, registered and answering its control channel.
    bool isRunning() const;
    QString errorText() const { return error_; }

    QString root() const { return root_; }
    int port() const { return options_.port; }
    QString devicePath() const;  // <root>/dosdevices/comN
    QString controlPath() const;
    QString wireLogPath() const;

    // Control requests; false (with errorText) when the simulator refused or did not answer.
    bool setItem(const QString& group, int item, qint32 value, bool alsoEeprom = false);
    bool setItemLimits(const QString& group, int item, std::optional<qint32> min, std::optional<qint32> max,
                       bool readOnly = false);
    bool setFault(const QString& spec); // "mode=delay;ms=800;count=2;match=Read sys*"
    bool clearFaults();
    bool powerCycle();
    bool setBaud(int baud);
    bool setStatus(qint32 status);
    bool setMeteringRecord(const std::vector<qint32>& pcmt);     // 20 values
    bool setStepResponseRecord(const std::vector<qint32>& pcet); // 5 values
    QJsonObject dumpState(); // the "state" object; empty on failure

    // An item as the simulator holds it now (working copy, or the EEPROM image).
    std::optional<qint32> item(const QString& group, int item, bool eeprom = false);

    // Everything logged so far.
    QList<WireEntry> wireLog() const;

    // The bytes the simulator heard at its own line speed, in order, and the same
    // split into command lines (trimmed, empty ones left out).
    QByteArray heard() const;
    QStringList heardLines() const;

    // Any control request; the answer object, or an empty one when nothing came.
    QJsonObject command(const QJsonObject& request);

    // Asks the simulator to quit and kills it when it does not. True when it ended by
    // itself with status 0 (now or earlier); otherwise errorText holds what it wrote to
    // its error output. Safe to call twice.
    bool stop();
    // The simulator's process id, for tests that end it the hard way.
    qint64 processId() const { return process_.processId(); }

private:
    bool launch();
    bool expectOk(const QJsonObject& request);

    RegSimOptions options_;
    std::unique_ptr<QTemporaryDir> ownRoot_;
    QString root_;
    std::optional<QByteArray> previousRoot_;
    bool exportedRoot_ = false;
    QProcess process_;
    QLocalSocket control_;
    QString error_;
    bool running_ = false;
    bool endedCleanly_ = false;
};

// The simulator program: $TARN_BIN_DIR/regsim, else next to the running test.
QString regsimProgram();

} // namespace tarn::test
