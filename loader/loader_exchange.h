#pragma once
// The loader's dialogue with the unit: fixed waits, one command and its reply,
// and the probe that tells the application prompt from the boot loader.
#include "loader/loader_context.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

namespace tarn::loader {

// Thrown when the port fails in the middle of a flow; the command that started
// the flow catches it, reports it and closes the port.
struct LinkFailure {
    QString message;
};

inline const QString kBootLoaderBanner = QStringLiteral("(E)rase or (P)rogram");

class LoaderExchange {
public:
    explicit LoaderExchange(LoaderContext& context);

    void Delay(int ms);

    // Sends one command: "P" (blanks around it trimmed) alone, anything else with
    // CR. An empty `expected` waits the whole time-out and returns what arrived,
    // line ends included. Otherwise it waits for ">" or "?": the reply without CR
    // and LF when it holds ">", "" when it was refused, "TIMEOUT" when neither came.
    QString SendLoaderCommand(const QString& command, const QString& expected, int timeoutMs);

    // Wakes the unit with two CRs and sets UnitMode from what answered.
    bool ProbeUnit();

    // Writes raw bytes; a port that refuses them ends the flow.
    void write(const QByteArray& bytes);
    // Waits until the port has sent everything queued and, by `clock`, the line
    // has had until `dueMs` to carry it.
    void waitForLine(const QElapsedTimer& clock, qint64 dueMs, int timeoutMs);
    QByteArray readInput();

private:
    void requirePort();
    [[noreturn]] void fail(const QString& what);

    LoaderContext& context_;
};

} // namespace tarn::loader
