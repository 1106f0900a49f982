/*
 * Turns signals into events of the event loop through a socket pair. forwardSignal, the only code
 * that runs in signal context, writes the signal's number as one byte; a QSocketNotifier on the
 * other end reads the bytes and emits signalled. The pair is created by the first install and
 * shared by later ones.
 */
#include "platform/process/end_signals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarn::process {
namespace {

// [1] is written by the handler, [0] read by the notifier.
int signalPipe[2] = {-1, -1};

extern "C" void forwardSignal(int signalNumber)
{
    // errno is kept because write may change it while the interrupted code is still about to read
    // it.
    const int savedErrno = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    const ssize_t written = ::write(signalPipe[1], &byte, 1);
    (void)written;
    errno = savedErrno;
}

} // namespace

std::vector<int> EndRequests()
{
    return {SIGINT, SIGTERM, SIGHUP};
}

int ExitStatusFor(int signalNumber)
{
    return 128 + signalNumber;
}

EndSignals::EndSignals(QObject* parent) : QObject(parent) {}

EndSignals::~EndSignals()
{
    // Only the signals of an install that succeeded are reset.
    for (const int signalNumber : installed_)
        ::signal(signalNumber, SIG_DFL);
}

bool EndSignals::install(const std::vector<int>& signalNumbers, QString* error)
{
    // Non-blocking, so the read loop stops once the pair is empty; close-on-exec keeps it out of
    // started programs.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        *error = QStringLiteral("cannot create the signal pipe");
        return false;
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        // Reads until empty, so several signals that arrive before the notifier fires each emit
        // once.
        while (::read(signalPipe[0], &byte, 1) == 1)
            emit signalled(byte);
    });
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : signalNumbers) {
        if (::sigaction(signalNumber, &action, nullptr) != 0) {
            *error = QStringLiteral("cannot install the signal handlers");
            return false;
        }
    }
    installed_ = signalNumbers;
    return true;
}

} // namespace tarn::process
