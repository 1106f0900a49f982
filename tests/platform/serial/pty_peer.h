// The far end of a serial line for tests: a pseudo-terminal whose slave side is linked
// as <root>/dosdevices/comN, read and written from the master side.
#pragma once

#include <QByteArray>
#include <QSocketNotifier>
#include <QString>

#include <memory>

class PtyPeer {
public:
    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer&) = delete;
    PtyPeer& operator=(const PtyPeer&) = delete;

    bool isValid() const { return master_ >= 0; }
    QString slavePath() const { return slavePath_; }
    // Makes <root>/dosdevices/com<n> point at the slave.
    bool linkAs(int n) const;

    void write(const QByteArray& bytes);
    // Reads again after the port closed and reopened the slave side.
    void listen();
    // Everything the port sent so far (collected as it arrives, in the event loop).
    QByteArray received() const { return received_; }
    // The line settings the port has put on the slave side.
    bool lineSettings(unsigned* cflag, unsigned* speed) const;
    // Hangs up: the port sees its device go away.
    void closeMaster();

private:
    void readAvailable();

    int master_ = -1;
    QString slavePath_;
    QByteArray received_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

// Makes <root>/dosdevices/com<n> a link to target, replacing any link there.
bool linkPort(int n, const QString& target);
