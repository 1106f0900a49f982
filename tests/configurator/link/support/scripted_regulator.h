// A regulator for the exchange tests that answers exactly as a test scripts it: a
// pseudo-terminal linked as <root>/dosdevices/comN, whose master side collects the
// lines the link writes and sends scripted chunks, each after its own pause. Used where
// a test needs byte-exact timing that the simulator does not offer.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QSocketNotifier>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class ScriptedRegulator {
public:
    struct Chunk {
        int afterMs;
        QByteArray bytes;
    };
    using Script = std::function<QList<Chunk>(const QByteArray& line)>;

    // Makes a fresh machine root (TARN_ROOT) and links the pty as COM<port>.
    explicit ScriptedRegulator(int port);
    ~ScriptedRegulator();

    bool isValid() const { return master_ >= 0; }
    // How to answer each CR-ended line; by default silence.
    void setScript(Script script) { script_ = std::move(script); }
    // Every CR-ended line received so far, without its CR.
    QList<QByteArray> lines() const { return lines_; }
    QByteArray received() const { return received_; }

private:
    void readAvailable();

    QTemporaryDir root_;
    int master_ = -1;
    int slaveKeeper_ = -1;
    QByteArray received_;
    QByteArray pending_;
    QList<QByteArray> lines_;
    Script script_;
    // When the last chunk scheduled so far goes out (ms on clock_).
    QElapsedTimer clock_;
    qint64 lastChunkAtMs_ = 0;
    std::unique_ptr<QSocketNotifier> notifier_;
};
