// The regulator's boot loader: it announces itself with "(E)rase or (P)rogram", erases
// the flash on "E", takes "P" at once (no line end) to start programming, then takes
// S-record lines without acknowledging them one by one. A bad record is answered with
// "ERROR"; the end record of a complete image reboots into the new application.
#pragma once

#include "tools/regsim/reply.h"

#include <QJsonObject>

namespace tarn::regsim {

class BootLoader {
public:
    struct Result {
        Reply reply;
        bool rebootToApplication = false;
    };

    // Whether a byte is a command on its own, acted on without waiting for CR.
    bool isImmediateKey(char c, bool lineEmpty) const;

    // Entered from the application (or at power-up with no valid application).
    void enter();
    Reply banner() const;

    Result answerKey(char c);
    Result answerLine(const QByteArray& line);

    // Whether the flash holds an application that power-up can start.
    bool applicationValid() const { return applicationValid_; }
    void setApplicationValid(bool valid) { applicationValid_ = valid; }

    QJsonObject toJson() const;

private:
    enum class State { Menu, Programming };
    Result takeRecord(const QByteArray& line);
    Result fail(const QString& reason);

    State state_ = State::Menu;
    bool applicationValid_ = true;
    bool erased_ = false;
    int records_ = 0;
    int dataRecords_ = 0;
    qint64 dataBytes_ = 0;
    int imagesProgrammed_ = 0;
    QString lastError_;
};

} // namespace tarn::regsim
