// Time from a program's start to its first window on the screen: TarnQ750 and Quillon,
// each in a new machine root (the root and its registry made by that start) and in the
// root the previous start left, against a Qt program that shows one empty window
// (bench_bare_window) and, on like terms for a first window that shows text, against the
// same window with one line of text (bench_text_window).
//
// Runs its own Xvfb with openbox (without it when openbox is missing) and watches the
// screen's root window from outside the programs: a window counts as shown when the
// server reports it mapped there (with a window manager, when its frame is mapped). The
// clock starts just before the program is started and stops at that report; the program
// is then ended. Everything written before is synced before each timed start, so that
// no start pays for another's writes. The roots are made in the system's temporary
// folder, which should be on the same kind of file system as the home folder.
//
// Rounds take turns over the sides; the first round warms the caches and is not counted.
// Prints each round, each side's median and best, each program's median against the bare
// window's (goal at most 1.1) and the text window's, and the machine's load; beside each,
// the processor time the program used until its window was shown, which a busy machine
// disturbs less. With --compare-with, the TarnQ750 and Quillon of another build (the
// folder that holds both) take their turns in the same rounds, so that two builds are
// compared on the same machine load. Exits 1 only when a side fails to show a window.
// Run by hand, pinned to two cores:
//   taskset -c 6,7 bench_first_start [--rounds N] [--compare-with OTHER_BUILD_BIN_FOLDER]
#include "bench/support/machine_load.h"
#include "bench/support/median.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The longest a program may take to show its window before its start counts as failed.
constexpr std::chrono::seconds kShowLimit{60};

// A started program, ended (and waited for) with its owner.
class Child {
public:
    Child() = default;
    explicit Child(pid_t pid) : pid_(pid) {}
    Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
    Child& operator=(Child&& other) noexcept
    {
        end();
        pid_ = std::exchange(other.pid_, -1);
        return *this;
    }
    ~Child() { end(); }
    pid_t pid() const { return pid_; }
    bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
    // Ends the program; the processor time it used, in seconds.
    double end()
    {
        if (pid_ <= 0)
            return 0;
        ::kill(pid_, SIGKILL);
        struct rusage usage {};
        ::wait4(pid_, nullptr, 0, &usage);
        pid_ = -1;
        const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
        return seconds(usage.ru_utime) + seconds(usage.ru_stime);
    }

private:
    pid_t pid_ = -1;
};

// The environment of this process with `changes` ("NAME=value") set over it.
std::vector<QByteArray> environmentWith(const std::vector<QByteArray>& changes)
{
    std::vector<QByteArray> all;
    for (char** entry = environ; *entry; ++entry) {
        const QByteArray line(*entry);
        const QByteArray name = line.left(line.indexOf('=') + 1);
        const bool replaced = std::any_of(changes.begin(), changes.end(),
                                          [&](const QByteArray& change) { return change.startsWith(name); });
        if (!replaced && !line.startsWith("WAYLAND_DISPLAY="))
            all.push_back(line);
    }
    all.insert(all.end(), changes.begin(), changes.end());
    return all;
}

Child spawn(const std::vector<QByteArray>& arguments, const std::vector<QByteArray>& environment,
            const posix_spawn_file_actions_t* actions = nullptr)
{
    std::vector<char*> argv;
    for (const QByteArray& argument : arguments)
        argv.push_back(const_cast<char*>(argument.constData()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const QByteArray& line : environment)
        envp.push_back(const_cast<char*>(line.constData()));
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], actions, nullptr, argv.data(), envp.data()) != 0)
        return {};
    return Child(pid);
}

// An X server of its own, and the display number it chose.
struct Display {
    Child server;
    QByteArray name;
};

std::optional<Display> startXvfb()
{
    int ends[2];
    if (::pipe(ends) != 0)
        return std::nullopt;
    // The server writes its display number on the pipe once it accepts clients.
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addclose(&actions, ends[0]);
    Display display;
    display.server = spawn({"Xvfb", "-displayfd", QByteArray::number(ends[1]), "-screen", "0", "1280x1024x24",
                            "-nolisten", "tcp"},
                           environmentWith({}), &actions);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[1]);
    QByteArray number;
    char c = 0;
    while (::read(ends[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(ends[0]);
    if (number.isEmpty() || !display.server.running())
        return std::nullopt;
    display.name = ":" + number;
    return display;
}

// openbox on the display, once it reports itself started; none when it cannot start.
Child startWindowManager(const QByteArray& display, const QString& readyFile)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        return {};
    Child manager = spawn({"openbox", "--sm-disable", "--startup", "touch " + QFile::encodeName(readyFile)},
                          environmentWith({"DISPLAY=" + display}));
    while (manager.running() && !QFile::exists(readyFile))
        ::usleep(10000);
    if (!manager.running())
        return {};
    return manager;
}

// Watches the screen's root window for windows being mapped on it.
class MapWatch {
public:
    explicit MapWatch(const QByteArray& display) : connection_(xcb_connect(display.constData(), nullptr))
    {
        if (xcb_connection_has_error(connection_))
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, screen->root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        ok_ = true;
    }
    ~MapWatch() { xcb_disconnect(connection_); }
    bool ok() const { return ok_; }

    // Drops what was reported so far: a window of an earlier start going away.
    void forget()
    {
        roundTrip();
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
            std::free(event);
    }

    // Waits until a window is mapped on the root, while `child` runs and before `until`.
    bool waitForMap(const Child& child, Clock::time_point until)
    {
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY;
                std::free(event);
                if (mapped)
                    return true;
            }
            if (xcb_connection_has_error(connection_) || !child.running() || Clock::now() >= until)
                return false;
            pollfd watched{xcb_get_file_descriptor(connection_), POLLIN, 0};
            ::poll(&watched, 1, 50);
        }
    }

private:
    // A round trip: every event the server sent before it has arrived.
    void roundTrip() { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

    xcb_connection_t* connection_;
    bool ok_ = false;
};

struct Side {
    const char* label;
    QByteArray program;
    bool newRoot; // a fresh root per round; else the root the side before it left
    std::vector<double> seconds;
    std::vector<double> processor; // the program's own processor time to its window
};

struct Timing {
    double seconds;
    double processor;
};

// Seconds from the start of `program` to its first window, and the processor time it
// used until then (which a busy machine disturbs less); nullopt when it showed none.
std::optional<Timing> timeFirstWindow(MapWatch& watch, const QByteArray& program, const std::vector<QByteArray>& environment)
{
    watch.forget();
    ::sync();
    const Clock::time_point start = Clock::now();
    Child child = spawn({program}, environment);
    if (child.pid() <= 0)
        return std::nullopt;
    const bool shown = watch.waitForMap(child, start + kShowLimit);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double processor = child.end();
    if (!shown)
        return std::nullopt;
    return Timing{seconds, processor};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int rounds = 15;
    QString otherBuild;
    const QStringList arguments = app.arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const bool valued = i + 1 < arguments.size();
        if (arguments[i] == QLatin1String("--rounds") && valued) {
            rounds = std::max(1, arguments[++i].toInt());
        } else if (arguments[i] == QLatin1String("--compare-with") && valued) {
            otherBuild = arguments[++i];
        } else {
            std::fprintf(stderr, "usage: bench_first_start [--rounds N] [--compare-with OTHER_BUILD_BIN_FOLDER]\n");
            return 2;
        }
    }
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fprintf(stderr, "cannot make a temporary folder\n");
        return 1;
    }
    std::optional<Display> display = startXvfb();
    if (!display) {
        std::fprintf(stderr, "cannot start Xvfb\n");
        return 1;
    }
    const Child manager = startWindowManager(display->name, work.filePath(QStringLiteral("wm-ready")));
    MapWatch watch(display->name);
    if (!watch.ok()) {
        std::fprintf(stderr, "cannot watch the display %s\n", display->name.constData());
        return 1;
    }
    const QString runtime = work.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    std::vector<Side> sides{
        {"bare Qt window", BARE_WINDOW_FILE, false, {}, {}},
        {"window with one line of text", TEXT_WINDOW_FILE, false, {}, {}},
        {"TarnQ750, new machine root", TARNQ750_FILE, true, {}, {}},
        {"TarnQ750, existing machine root", TARNQ750_FILE, false, {}, {}},
        {"Quillon, new machine root", QUILLON_FILE, true, {}, {}},
        {"Quillon, existing machine root", QUILLON_FILE, false, {}, {}},
    };
    constexpr std::size_t kPeers = 2; // the bare window and the text window come first
    if (!otherBuild.isEmpty()) {
        const QDir other(otherBuild);
        const QByteArray otherTarnQ750 = QFile::encodeName(other.absoluteFilePath(QStringLiteral("TarnQ750")));
        const QByteArray otherQuillon = QFile::encodeName(other.absoluteFilePath(QStringLiteral("Quillon")));
        for (const QByteArray& program : {otherTarnQ750, otherQuillon}) {
            if (::access(program.constData(), X_OK) != 0) {
                std::fprintf(stderr, "no program %s to compare with\n", program.constData());
                return 1;
            }
        }
        sides.push_back({"other TarnQ750, new machine root", otherTarnQ750, true, {}, {}});
        sides.push_back({"other TarnQ750, existing root", otherTarnQ750, false, {}, {}});
        sides.push_back({"other Quillon, new machine root", otherQuillon, true, {}, {}});
        sides.push_back({"other Quillon, existing root", otherQuillon, false, {}, {}});
    }
    std::printf("display %s, %s, roots in %s\n", display->name.constData(),
                manager.pid() > 0 ? "openbox" : "no window manager", qPrintable(work.path()));
    std::printf("load at the start: %s\n", tarn::bench::machineLoad().constData());
    int made = 0;
    for (int round = 0; round <= rounds; ++round) {
        std::printf(round == 0 ? "warm-up:" : "round %d:", round);
        QByteArray root;
        for (Side& side : sides) {
            if (side.newRoot)
                root = QFile::encodeName(work.filePath(QStringLiteral("root-%1").arg(++made)));
            const std::optional<Timing> timing = timeFirstWindow(
                watch, side.program,
                environmentWith({"DISPLAY=" + display->name, "QT_QPA_PLATFORM=xcb", "TARN_ROOT=" + root,
                                 "XDG_RUNTIME_DIR=" + QFile::encodeName(runtime)}));
            if (!timing) {
                std::printf("\n");
                std::fprintf(stderr, "%s showed no window within %lld s\n", side.label,
                             static_cast<long long>(kShowLimit.count()));
                return 1;
            }
            std::printf(" %.3f (%.3f)", timing->seconds, timing->processor);
            std::fflush(stdout);
            if (round > 0) {
                side.seconds.push_back(timing->seconds);
                side.processor.push_back(timing->processor);
            }
        }
        std::printf(" s, load %s\n", tarn::bench::machineLoad().constData());
    }

    using tarn::bench::median;
    const double bare = median(sides[0].seconds);
    const double bareProcessor = median(sides[0].processor);
    const double text = median(sides[1].seconds);
    const double textProcessor = median(sides[1].processor);
    std::printf("%d rounds, seconds from start to the first window mapped (the program's processor time)\n", rounds);
    for (const Side& side : sides) {
        std::printf("%-32s median %.3f s, best %.3f s (processor %.3f s)", side.label, median(side.seconds),
                    *std::min_element(side.seconds.begin(), side.seconds.end()), median(side.processor));
        if (&side >= &sides[kPeers])
            std::printf(", against the bare window %.2f (goal at most 1.1; processor %.2f), against the text window "
                        "%.2f (processor %.2f)",
                        median(side.seconds) / bare, median(side.processor) / bareProcessor, median(side.seconds) / text,
                        median(side.processor) / textProcessor);
        else if (&side != &sides[0])
            std::printf(", against the bare window %.2f (processor %.2f)", median(side.seconds) / bare,
                        median(side.processor) / bareProcessor);
        std::printf("\n");
    }
    std::printf("load at the end: %s\n", tarn::bench::machineLoad().constData());
    return 0;
}
