/*
 * Implements the pseudo-terminal regulator. The constructor points TARN_ROOT at a temporary
 * directory, opens a non-blocking pty master, puts the slave in raw mode and symlinks the slave as
 * dosdevices/com<port>. A read notifier on the master drains the incoming bytes and splits them
 * into lines at each CR. For each line it asks the script for chunks and schedules them with
 * single-shot timers queued behind earlier answers. The destructor drops the notifier before
 * closing either descriptor.
 */
#include "tests/configurator/link/support/scripted_regulator.h"

#include <QDir>
#include <QFile>
#include <QTimer>

#include <algorithm>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

ScriptedRegulator::ScriptedRegulator(int port)
{
    // Every early return leaves master_ at -1, so isValid() reports that setup failed.
    if (!root_.isValid())
        return;
    qputenv("TARN_ROOT", root_.path().toLocal8Bit());
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0)
        return;
    // grantpt and unlockpt must succeed before the slave side can be opened.
    if (grantpt(master) != 0 || unlockpt(master) != 0) {
        ::close(master);
        return;
    }
    const QString slave = QString::fromLocal8Bit(ptsname(master));
    // Raw mode on the slave so the line discipline passes every byte through unchanged.
    slaveKeeper_ = ::open(slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (slaveKeeper_ >= 0) {
        termios tio{};
        if (tcgetattr(slaveKeeper_, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(slaveKeeper_, TCSANOW, &tio);
        }
    }
    QDir(root_.path()).mkpath(QStringLiteral("dosdevices"));
    const QString link = root_.path() + QStringLiteral("/dosdevices/com") + QString::number(port);
    if (!QFile::link(slave, link)) {
        ::close(master);
        return;
    }
    // master_ is assigned only once every step has succeeded, so a valid regulator always has its
    // link in place.
    master_ = master;
    notifier_ = std::make_unique<QSocketNotifier>(master_, QSocketNotifier::Read);
    // Reads happen whenever the master has data.
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { readAvailable(); });
}

ScriptedRegulator::~ScriptedRegulator()
{
    // The notifier goes first. It is also the context of every pending write timer, so destroying
    // it cancels those timers before the descriptor they write to is closed.
    notifier_.reset();
    if (master_ >= 0)
        ::close(master_);
    if (slaveKeeper_ >= 0)
        ::close(slaveKeeper_);
}

void ScriptedRegulator::readAvailable()
{
    char buffer[512];
    // The master is non-blocking, so read returns -1 once drained and the loop ends; 512 bytes are
    // taken per call.
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        // received_ keeps every byte ever read; pending_ keeps only the bytes not yet split into
        // lines.
        received_.append(buffer, n);
        pending_.append(buffer, n);
    }
    // Only CR ends a line. A trailing part without CR stays in pending_ for the next read, and any
    // LF stays inside the line.
    for (qsizetype cr = pending_.indexOf('\r'); cr >= 0; cr = pending_.indexOf('\r')) {
        const QByteArray line = pending_.left(cr);
        pending_.remove(0, cr + 1);
        lines_.append(line);
        // Without a script, lines are still recorded but nothing is sent back.
        if (!script_)
            continue;
        // Like a real port, it answers a line only once what it still had to send for
        // the lines before is out: answers never interleave.
        if (!clock_.isValid())
            clock_.start();
        const qint64 now = clock_.elapsed();
        // Starts from the time still left before the last scheduled chunk. Example: last chunk due
        // at 120 ms, now 100, so at = 20; a chunk with afterMs 5 goes out at 125, and
        // lastChunkAtMs_ becomes 125.
        int at = int(std::max<qint64>(0, lastChunkAtMs_ - now));
        // Each chunk's pause counts from the chunk before it, so the pauses add up.
        for (const Chunk& chunk : script_(line)) {
            at += chunk.afterMs;
            const QByteArray bytes = chunk.bytes;
            // The descriptor and bytes are captured by value, so the timer does not read members
            // when it fires.
            const int fd = master_;
            QTimer::singleShot(at, Qt::PreciseTimer, notifier_.get(), [fd, bytes] {
                const ssize_t written = ::write(fd, bytes.constData(), size_t(bytes.size()));
                (void)written;
            });
        }
        lastChunkAtMs_ = now + at;
    }
}
