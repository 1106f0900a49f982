#include "tools/regsim/quit_on_signal.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarn::regsim {
namespace {

int signalPipe[2] = {-1, -1};

// Every signal that asks a process to end and can be caught: the simulator then ends
// as after "quit", removing its port link. (SIGHUP: the terminal it ran in closed.)
constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

extern "C" void forwardSignal(int signalNumber)
{
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    const ssize_t written = ::write(signalPipe[1], &byte, 1);
    (void)written;
}

} // namespace

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent) {}

QuitOnSignal::~QuitOnSignal()
{
    for (const int signalNumber : kQuitSignals)
        ::signal(signalNumber, SIG_DFL);
}

bool QuitOnSignal::install(QString* error)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0) {
        *error = QStringLiteral("cannot create the signal pipe");
        return false;
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        if (::read(signalPipe[0], &byte, 1) == 1)
            emit signalled(byte);
    });
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signalNumber : kQuitSignals) {
        if (::sigaction(signalNumber, &action, nullptr) != 0) {
            *error = QStringLiteral("cannot install the signal handlers");
            return false;
        }
    }
    return true;
}

} // namespace tarn::regsim
