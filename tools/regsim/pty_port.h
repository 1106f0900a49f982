// The regulator's end of a pseudo-terminal. The client opens the slave as its serial
// port; we read and write the master. We keep a slave descriptor of our own open, so
// that the client closing and reopening its port never hangs up the master: what the
// regulator holds survives any number of reopens.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

class QSocketNotifier;

namespace tarn::regsim {

class PtyPort : public QObject {
    Q_OBJECT
public:
    explicit PtyPort(QObject* parent = nullptr);
    ~PtyPort() override;

    // Opens a new pair and sets the line to raw mode at this speed until a client sets
    // its own.
    bool open(int initialBaud, QString* error);
    QString slavePath() const { return slavePath_; }

    // The speed the client set on its side, as a baud number; nothing for a speed that
    // has no standard number. The master shares the slave's line settings, so reading
    // them here sees what the client chose.
    std::optional<int> clientBaud() const;

    // Writes without blocking; what the kernel does not take now goes out when it can.
    void write(const QByteArray& bytes);
    // Drops what is waiting to be written (a power cycle).
    void discardPending();

signals:
    void received(const QByteArray& bytes);

private:
    void readAvailable();
    void writePending();

    int master_ = -1;
    int slave_ = -1;
    QString slavePath_;
    QSocketNotifier* readNotifier_ = nullptr;
    QSocketNotifier* writeNotifier_ = nullptr;
    QByteArray pending_;
};

// Standard speeds as numbers and back; nothing for a speed outside the table.
std::optional<int> baudFromSpeed(unsigned speedCode);
std::optional<unsigned> speedFromBaud(int baud);

} // namespace tarn::regsim
