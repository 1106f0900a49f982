// Control requests and fault specs: text from test programs and from the command line.
#include "tools/regsim/control_server.h"
#include "tools/regsim/fault_rules.h"
#include "tools/regsim/simulator.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static int argc = 1;
    static char name[] = "regsim_control_fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    QString error;
    (void)tarn::regsim::parseFaultSpec(QString::fromLatin1(bytes), &error);

    // An unstarted simulator: no port, no log, but every request is dispatched.
    tarn::regsim::Simulator simulator{tarn::regsim::SimulatorOptions{}};
    (void)tarn::regsim::answerControlLine(bytes, [&simulator](const QJsonObject& request) {
        return simulator.control(request);
    });
    return 0;
}
