// A bare serial client for tests: the device opened raw at a chosen speed with termios,
// reads waited for with poll() and a deadline.
#pragma once

#include <QByteArray>
#include <QString>

namespace tarn::test {

class LineClient {
public:
    LineClient() = default;
    ~LineClient();
    LineClient(const LineClient&) = delete;
    LineClient& operator=(const LineClient&) = delete;

    bool open(const QString& path, int baud);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    bool setBaud(int baud);

    void write(const QByteArray& bytes);
    void discard(); // what has arrived and not been read

    // What arrives until `end` has arrived (returned with everything before it) or the
    // deadline passes (returns what came, without `end`).
    QByteArray readUntil(const QByteArray& end, int timeoutMs);
    // Everything that arrives within the time.
    QByteArray readFor(int ms);

    // Discards, writes the line and CR, reads until the prompt.
    QByteArray exchange(const QByteArray& line, const QByteArray& end = "> \n\r", int timeoutMs = 3000);

private:
    QByteArray readAvailable();
    int fd_ = -1;
    QByteArray buffer_;
};

} // namespace tarn::test
