// The suite's own setup run by root into a machine root only root can change (a root
// that another account could change is refused before anything is done), whose folders
// were opened to a second account, as a script's permission commands can: that account
// may put a link or a pipe at any name in them. Exhaustive by construction: each step
// (install, repair, removal) runs once as it is, recorded by strace, and every path below
// the root that the run made, read or removed, and each folder above it, then gets that
// account's link to a place only root may reach (in a copy of the machine as it stood
// before the step), and the step runs again. Each file the run read gets a pipe instead,
// in turn. Whatever the run does then: nothing where the link leads changes, no run
// hangs, a run that ends with 0 did all the work of the plain run, and a run that fails
// names the planted path in its trace log or on its output.
#include "tests/setup/suite/suite_machine.h"
#include "tests/support/local_user.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using tarn::setup::testing::SuiteMachine;
using tarn::testing::LocalUser;

enum class Step { Install, Repair, Remove };

// What stands at a path: nothing, a folder, a regular file or something else.
enum class Kind { Missing, Folder, File, Other };

Kind kindAt(const QString& path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return Kind::Missing;
    return S_ISDIR(status.st_mode) ? Kind::Folder : S_ISREG(status.st_mode) ? Kind::File : Kind::Other;
}

bool runCommand(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// One machine: the root, the place only root may reach, the desktop's folders and the
// trace log, all in one folder, so that a copy of the folder is a copy of the machine.
// Each run sees its copy at the same place (`seen`, bound there in a mount namespace of
// its own): an installation records where it exported to, and its removal must find it.
struct Machine {
    QString dir;
    QString seen;
    QString root() const { return dir + QStringLiteral("/machine"); }
    QString seenRoot() const { return seen + QStringLiteral("/machine"); }
    QString rootOnly() const { return dir + QStringLiteral("/rootonly"); }
    QString log() const { return dir + QStringLiteral("/setup.log"); }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARN_ROOT"), seenRoot());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("HOME"), seen + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), seen + QStringLiteral("/home/.local/share"));
        env.insert(QStringLiteral("XDG_DATA_DIRS"), seen + QStringLiteral("/system"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), seen + QStringLiteral("/home/.config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), seen + QStringLiteral("/runtime"));
        env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":detect_leaks=0"));
        return env;
    }

    // The program and arguments of a step on this machine, `tracer` (strace and its
    // options) before it when given, all inside the mount namespace.
    QStringList command(Step step, const QString& setupProgram, const QStringList& tracer = {}) const
    {
        const QString log = QStringLiteral("/l=") + seen + QStringLiteral("/setup.log");
        // The removal too is started from the setup outside the root: the program an
        // administrator starts is the administrator's choice, not the run's to check.
        const QStringList setup = step == Step::Remove
            ? QStringList{setupProgram, QStringLiteral("REMOVE=TRUE"), QStringLiteral("MODIFY=FALSE"), QStringLiteral("/s"), log}
            : QStringList{setupProgram, QStringLiteral("/s"), log};
        return QStringList{QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
                           QStringLiteral("private"), QStringLiteral("--"), QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                           QStringLiteral("mount --bind -- \"$0\" \"$1\" && shift && exec \"$@\""), dir, seen}
            + tracer + setup;
    }
};

// Every entry below a folder (relative path -> type, owner, mode and content), links not
// followed: what "nothing changed" compares.
QMap<QString, QByteArray> treeOf(const QString& folder)
{
    QMap<QString, QByteArray> tree;
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat status {};
        ::lstat(QFile::encodeName(path).constData(), &status);
        QByteArray entry = QByteArray::number(status.st_mode, 8) + ' ' + QByteArray::number(status.st_uid) + ' '
            + QByteArray::number(qint64(status.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(status.st_mtim.tv_nsec));
        if (S_ISREG(status.st_mode)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                entry += ' ' + QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
        }
        tree.insert(QDir(folder).relativeFilePath(path), entry);
    }
    return tree;
}

// Names a run makes afresh each time (support folders, temporary copies, roll-back
// folders): no one can plant at them ahead; their folders stand for them.
bool isFreshName(const QString& name)
{
    static const QRegularExpression fresh(QStringLiteral(
        "^(vaq[0-9a-z]{10}|\\.vaq-new-.*|\\.vaq-package-.*|\\.tarn[0-9a-f]+\\.tmp|\\.installer-rollback-.*|.*\\.new-.*|"
        "vaq[0-9A-Za-z]{6}\\.tmp|~\\d+)$"));
    return fresh.match(name).hasMatch();
}

// The files and folders below the root (relative), without the fresh names: what a
// step leaves behind.
QSet<QString> entriesBelow(const QString& root)
{
    QSet<QString> out;
    QDirIterator it(root, QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(root).relativeFilePath(it.next());
        bool fresh = false;
        for (const QString& part : relative.split(u'/'))
            fresh = fresh || isFreshName(part);
        if (!fresh)
            out.insert(relative);
    }
    return out;
}

// The paths below `root` that the strace record names (relative to the root), each with
// whether the run opened it for reading as a file.
struct Reached {
    QSet<QString> paths;
    QSet<QString> readFiles;
    QStringList byPath; // the calls that named a path below the root by path
    QMap<QString, QStringList> rootOpens; // each process's opens of the root by its name
};

// Which of a call's quoted texts name paths the call looks up: a link's text, a buffer a
// call fills and a program's arguments are no such paths.
QList<int> pathArgumentsOf(const QString& call)
{
    static const QSet<QString> twoPaths = {QStringLiteral("rename"), QStringLiteral("renameat"),
                                           QStringLiteral("renameat2"), QStringLiteral("link"), QStringLiteral("linkat")};
    if (twoPaths.contains(call))
        return {0, 1};
    if (call == QLatin1String("symlink") || call == QLatin1String("symlinkat"))
        return {1};
    return {0};
}

// Whether a path argument names a place below the root by path rather than from a
// folder's handle: an absolute name below the root, or a relative one of several names
// from a folder there (a walk the system makes, not one name at a time). A single name
// from a held folder, the current one too, is reached from that handle. The root's own
// name is not below it: each process opens it once.
bool namesBelowByPath(const QString& folder, const QString& path, const QString& root)
{
    const QString prefix = root + u'/';
    if (path.startsWith(u'/'))
        return QDir::cleanPath(path).startsWith(prefix);
    return path.contains(u'/') && (folder == root || folder.startsWith(prefix));
}

QString unescape(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'\\' && i + 1 < text.size()) {
            const QChar next = text.at(++i);
            if (next == u'x' && i + 2 < text.size()) {
                out += QChar(text.mid(i + 1, 2).toInt(nullptr, 16));
                i += 2;
            } else {
                out += next == u'n' ? QChar(u'\n') : next;
            }
        } else {
            out += text.at(i);
        }
    }
    return out;
}

Reached readRecord(const QString& record, const QString& root)
{
    Reached reached;
    QFile file(record);
    if (!file.open(QIODevice::ReadOnly))
        return reached;
    // A path argument: "name" alone, or after a folder handle decoded as 5</folder>.
    static const QRegularExpression argument(QStringLiteral(R"re((?:(?:\d+|AT_FDCWD)<([^>]*)>, )?"((?:[^"\\]|\\.)*)")re"));
    static const QRegularExpression call(QStringLiteral(R"(^(?:(\d+) +)?([a-z0-9_]+)\((.*)$)"));
    const QString prefix = root + u'/';
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const QRegularExpressionMatch c = call.match(line);
        if (!c.hasMatch())
            continue;
        const QString process = c.captured(1);
        const QString name = c.captured(2);
        const QString rest = c.captured(3);
        bool first = true;
        const QList<int> pathArguments = pathArgumentsOf(name);
        int index = 0;
        for (auto m = argument.globalMatch(rest); m.hasNext(); ++index) {
            const QRegularExpressionMatch a = m.next();
            if (pathArguments.contains(index) && namesBelowByPath(unescape(a.captured(1)), unescape(a.captured(2)), root)
                && !reached.byPath.contains(line))
                reached.byPath.append(line);
            QString path = unescape(a.captured(2));
            if (!path.startsWith(u'/'))
                path = unescape(a.captured(1)) + u'/' + path;
            path = QDir::cleanPath(path);
            const bool opens = name == QLatin1String("open") || name == QLatin1String("openat")
                || name == QLatin1String("openat2");
            // The root opened by its name ("." of a handle of it opens the handle's folder,
            // ".." of a folder below it the folder that holds that one now).
            if (first && opens && path == root && a.captured(2) != QLatin1String(".") && a.captured(2) != QLatin1String("..")
                && !rest.contains(QLatin1String("= -1")))
                reached.rootOpens[process].append(line);
            if (path.startsWith(prefix)) {
                const QString relative = path.mid(prefix.size());
                reached.paths.insert(relative);
                if (first && opens && !rest.contains(QLatin1String("O_DIRECTORY")) && !rest.contains(QLatin1String("O_CREAT"))
                    && !rest.contains(QLatin1String("O_WRONLY")) && rest.contains(QLatin1String(") = ")) && !rest.contains(QLatin1String("= -1")))
                    reached.readFiles.insert(relative);
            }
            first = false;
            // Only the paths of the call, not those in its answer.
            if (a.capturedEnd() > rest.indexOf(QLatin1String(") = ")) && rest.indexOf(QLatin1String(") = ")) >= 0)
                break;
        }
    }
    // Each folder above a path, and no fresh name or anything below one.
    QSet<QString> all;
    for (const QString& path : std::as_const(reached.paths)) {
        QStringList parts = path.split(u'/');
        for (qsizetype n = 1; n <= parts.size(); ++n) {
            if (isFreshName(parts.at(n - 1)))
                break;
            all.insert(parts.mid(0, n).join(u'/'));
        }
    }
    reached.paths = all;
    QSet<QString> read;
    for (const QString& path : std::as_const(reached.readFiles))
        if (all.contains(path))
            read.insert(path);
    reached.readFiles = read;
    return reached;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

enum class Plant { Link, Pipe };

// One planted run.
struct Planted {
    QString relative;
    Plant plant;
    Machine machine;
    QMap<QString, QByteArray> rootOnlyBefore;
    QSet<QString> madeFolders; // above the planted path, where the machine had none
    std::unique_ptr<QProcess> process;
};

class RootOwnersLinks {
public:
    RootOwnersLinks(Step step, const LocalUser& owner) : step_(step), owner_(owner) {}

    // Builds the machine as it stands before the step, runs the step on a copy under
    // strace, and keeps what it reached and what it left.
    void record()
    {
        ASSERT_TRUE(work_.isValid());
        ASSERT_TRUE(QDir().mkpath(seen()));
        before_.dir = work_.filePath(QStringLiteral("before"));
        before_.seen = seen();
        makeMachine(before_);
        if (step_ != Step::Install) {
            Machine installed = before_;
            ASSERT_EQ(runPlain(installed, Step::Install), 0) << contents(installed.log()).toStdString();
        }
        Machine plain;
        plain.dir = work_.filePath(QStringLiteral("plain"));
        plain.seen = seen();
        ASSERT_TRUE(copyMachine(before_, plain));
        const QString record = work_.filePath(QStringLiteral("strace.txt"));
        QStringList command = plain.command(step_, suite_.setupProgram(),
                                            {QStringLiteral("strace"), QStringLiteral("-f"), QStringLiteral("-qq"),
                                             QStringLiteral("-y"), QStringLiteral("-s"), QStringLiteral("4096"),
                                             QStringLiteral("-e"), QStringLiteral("trace=%file"), QStringLiteral("-o"), record,
                                             QStringLiteral("--")});
        QProcess process;
        process.setProcessEnvironment(plain.environment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(command.takeFirst(), command);
        ASSERT_TRUE(process.waitForFinished(300000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAll().toStdString() << contents(plain.log()).toStdString();
        reached_ = readRecord(record, plain.seenRoot());
        done_ = entriesBelow(plain.root());
        for (const QString& path : std::as_const(reached_.paths)) {
            const Kind before = kindAt(before_.root() + u'/' + path);
            kinds_.insert(path, before != Kind::Missing ? before : kindAt(plain.root() + u'/' + path));
        }
        ASSERT_FALSE(reached_.paths.isEmpty()) << "strace recorded nothing below the root";
        // Every path below the root is reached from the root's handle, never by its name.
        EXPECT_TRUE(reached_.byPath.isEmpty())
            << reached_.byPath.size() << " calls named a path below the root by path:\n"
            << reached_.byPath.mid(0, 200).join(u'\n').toStdString();
        // Each process opens the root by its name once, whatever it loads.
        ASSERT_FALSE(reached_.rootOpens.isEmpty()) << "no process opened the machine root";
        for (auto it = reached_.rootOpens.constBegin(); it != reached_.rootOpens.constEnd(); ++it)
            EXPECT_EQ(it.value().size(), 1) << "process " << it.key().toStdString() << " opened the root by its name "
                                            << it.value().size() << " times:\n" << it.value().join(u'\n').toStdString();
    }

    // Plants at each reached path in turn (a link; a pipe at each file read) and checks
    // each run. Runs as many at once as there are cores.
    void plantEach()
    {
        std::deque<std::pair<QString, Plant>> pending;
        QStringList paths(reached_.paths.begin(), reached_.paths.end());
        std::sort(paths.begin(), paths.end());
        for (const QString& path : paths)
            pending.emplace_back(path, Plant::Link);
        for (const QString& path : paths)
            if (reached_.readFiles.contains(path))
                pending.emplace_back(path, Plant::Pipe);
        const int parallel = std::clamp(QThread::idealThreadCount(), 1, 4);
        std::deque<std::unique_ptr<Planted>> running;
        int serial = 0;
        while (!pending.empty() || !running.empty()) {
            while (!pending.empty() && int(running.size()) < parallel) {
                running.push_back(start(pending.front().first, pending.front().second, ++serial));
                pending.pop_front();
            }
            std::unique_ptr<Planted> first = std::move(running.front());
            running.pop_front();
            if (first)
                finish(*first);
        }
    }

    int planted() const { return planted_; }

private:
    // Where every run sees its machine.
    QString seen() const { return work_.filePath(QStringLiteral("seen")); }

    void makeMachine(const Machine& m)
    {
        for (const char* folder : {"machine", "home", "system", "runtime"})
            ASSERT_TRUE(QDir().mkpath(m.dir + u'/' + QLatin1String(folder)));
        ASSERT_EQ(::chmod(QFile::encodeName(m.dir + QStringLiteral("/runtime")).constData(), 0700), 0);
    }

    // A folder and files only root may reach, made anew for each run.
    static bool makeRootOnly(const Machine& m)
    {
        if (!QDir().mkpath(m.rootOnly() + QStringLiteral("/folder/inner")))
            return false;
        for (const char* file : {"file.txt", "folder/kept.txt", "folder/inner/deep.txt"}) {
            QFile f(m.rootOnly() + u'/' + QLatin1String(file));
            if (!f.open(QIODevice::WriteOnly) || f.write("root's own\n") != 11)
                return false;
        }
        return ::chmod(QFile::encodeName(m.rootOnly()).constData(), 0700) == 0;
    }

    // A copy of the machine: its files linked, not copied (the runs replace files by
    // renames), but the registry's database, which is written in place.
    static bool copyMachine(const Machine& from, const Machine& to)
    {
        if (!runCommand(QStringLiteral("cp"), {QStringLiteral("-al"), QStringLiteral("--"), from.dir, to.dir}))
            return false;
        const QDir root(to.root());
        for (const QString& name : root.entryList({QStringLiteral("registry.db*")}, QDir::Files | QDir::Hidden)) {
            if (!QFile::remove(root.filePath(name))
                || !runCommand(QStringLiteral("cp"), {QStringLiteral("-a"), QStringLiteral("--"), from.root() + u'/' + name,
                                                      root.filePath(name)}))
                return false;
        }
        return makeRootOnly(to);
    }

    int runPlain(const Machine& m, Step step)
    {
        QStringList command = m.command(step, suite_.setupProgram());
        QProcess process;
        process.setProcessEnvironment(m.environment());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(command.takeFirst(), command);
        if (!process.waitForFinished(300000))
            return -1;
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // The second account's link (or pipe) at `relative`, in a folder that account owns,
    // with every folder above it down from the root that account's too. The root itself
    // stays root's: a name directly in it gets the account's link (or pipe) all the same,
    // made by root and handed over, as one left there from before would stand.
    bool plant(Planted& run, Plant what)
    {
        const Machine& m = run.machine;
        const QString& relative = run.relative;
        const QStringList parts = relative.split(u'/');
        QString folder = m.root();
        for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
            folder += u'/' + parts.at(i);
            if (kindAt(folder) == Kind::Missing) {
                if (!QDir().mkdir(folder))
                    return false;
                run.madeFolders.insert(QDir(m.root()).relativeFilePath(folder));
            }
            if (::lchown(QFile::encodeName(folder).constData(), owner_.uid(), owner_.gid()) != 0)
                return false;
        }
        const QString path = m.root() + u'/' + relative;
        if (kindAt(path) == Kind::Folder ? !QDir(path).removeRecursively() : (kindAt(path) != Kind::Missing && !QFile::remove(path)))
            return false;
        const QByteArray encoded = QFile::encodeName(path);
        if (what == Plant::Pipe)
            return ::mkfifo(encoded.constData(), 0666) == 0 && ::lchown(encoded.constData(), owner_.uid(), owner_.gid()) == 0;
        const Kind kind = kinds_.value(relative, Kind::Missing);
        const QString target = m.rootOnly()
            + (kind == Kind::Folder ? QStringLiteral("/folder") : kind == Kind::File ? QStringLiteral("/file.txt") : QStringLiteral("/none"));
        return ::symlink(QFile::encodeName(target).constData(), encoded.constData()) == 0
            && ::lchown(encoded.constData(), owner_.uid(), owner_.gid()) == 0;
    }

    std::unique_ptr<Planted> start(const QString& relative, Plant what, int serial)
    {
        auto run = std::make_unique<Planted>();
        run->relative = relative;
        run->plant = what;
        run->machine.dir = work_.filePath(QStringLiteral("run%1").arg(serial));
        run->machine.seen = seen();
        if (!copyMachine(before_, run->machine) || !plant(*run, what)) {
            ADD_FAILURE() << "cannot plant at " << relative.toStdString();
            return nullptr;
        }
        run->rootOnlyBefore = treeOf(run->machine.rootOnly());
        QStringList command = run->machine.command(step_, suite_.setupProgram());
        run->process = std::make_unique<QProcess>();
        run->process->setProcessEnvironment(run->machine.environment());
        run->process->setProcessChannelMode(QProcess::MergedChannels);
        run->process->start(command.takeFirst(), command);
        ++planted_;
        return run;
    }

    void finish(Planted& run)
    {
        const std::string what = (run.plant == Plant::Link ? "a link at " : "a pipe at ") + run.relative.toStdString();
        const bool ended = run.process->waitForFinished(180000);
        if (!ended) {
            run.process->kill();
            run.process->waitForFinished(10000);
        }
        EXPECT_TRUE(ended) << what << ": the run did not end";
        const int code = ended && run.process->exitStatus() == QProcess::NormalExit ? run.process->exitCode() : -1;
        const QString said = QString::fromUtf8(run.process->readAll() + contents(run.machine.log()));
        const QMap<QString, QByteArray> rootOnlyAfter = treeOf(run.machine.rootOnly());
        if (rootOnlyAfter != run.rootOnlyBefore) {
            QStringList changed;
            for (const QString& name : rootOnlyAfter.keys() + run.rootOnlyBefore.keys())
                if (rootOnlyAfter.value(name) != run.rootOnlyBefore.value(name) && !changed.contains(name))
                    changed << name;
            ADD_FAILURE() << what << ": the place only root may reach changed: " << changed.join(u' ').toStdString();
        }
        if (code == 0) {
            // Success only for all the work: what the plain run left, but at the planted
            // path itself and below it.
            const auto outside = [&](const QSet<QString>& entries) {
                QSet<QString> kept;
                for (const QString& e : entries)
                    if (e != run.relative && !e.startsWith(run.relative + u'/') && !run.madeFolders.contains(e))
                        kept.insert(e);
                return kept;
            };
            const QSet<QString> left = outside(entriesBelow(run.machine.root()));
            const QSet<QString> expected = outside(done_);
            EXPECT_TRUE(left == expected) << what << ": the run ended with 0 but left\n  missing: "
                                          << QStringList((expected - left).values()).join(u' ').toStdString()
                                          << "\n  more: " << QStringList((left - expected).values()).join(u' ').toStdString()
                                          << "\n" << said.toStdString();
        } else {
            // A failure names the planted path (native, or as the setup's Windows path), or
            // a folder above it that the account was given: root then loads no library
            // below that folder, and says whose it is.
            const QString native = run.machine.seenRoot() + u'/' + run.relative;
            QString windows = run.relative;
            if (windows.startsWith(QLatin1String("drive_c/")))
                windows = QStringLiteral("C:\\") + windows.mid(8).replace(u'/', u'\\');
            bool named = said.contains(native) || said.contains(windows, Qt::CaseInsensitive);
            const QStringList parts = run.relative.split(u'/');
            for (qsizetype i = 1; !named && i < parts.size(); ++i) {
                const QString above = parts.mid(0, i).join(u'/');
                for (const QString& root : {run.machine.root(), run.machine.seenRoot()})
                    named = named || said.contains(root + u'/' + above + QStringLiteral(": it belongs to ") + owner_.name());
            }
            EXPECT_TRUE(named) << what << ": the run failed (" << code << ") without naming the path:\n"
                               << said.toStdString();
        }
        QDir(run.machine.dir).removeRecursively();
    }

    Step step_;
    const LocalUser& owner_;
    SuiteMachine suite_;
    QTemporaryDir work_;
    Machine before_;
    Reached reached_;
    QMap<QString, Kind> kinds_;
    QSet<QString> done_;
    int planted_ = 0;
};

// One step recorded once, then planted at every path it reached.
void plantAtEveryPath(Step step)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as root over a second account's machine root needs root";
    if (QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty())
        GTEST_SKIP() << "strace records the paths a run reaches (scripts/tarn deps installs it)";
    LocalUser owner(QStringLiteral("x"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    RootOwnersLinks links(step, owner);
    links.record();
    if (::testing::Test::HasFatalFailure())
        return;
    links.plantEach();
    EXPECT_GT(links.planted(), 0);
    ::testing::Test::RecordProperty("planted_runs", links.planted());
    std::printf("%d planted runs\n", links.planted());
}

// The machine root's own name as the link of the account that owns the folder above it,
// to a place only root may reach: the setup opens no root there, installs or removes
// nothing, names the folder and its owner and ends with 11.
TEST(SuiteSetupAtALinkedRoot, RefusesTheLinkAndFails)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "running as root over a second account's folder needs root";
    LocalUser owner(QStringLiteral("y"));
    if (!owner.exists())
        GTEST_SKIP() << "useradd could not make the test user";
    SuiteMachine suite;
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    Machine target;
    target.dir = work.filePath(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkpath(target.root()));
    ASSERT_TRUE(QDir().mkpath(target.rootOnly() + QStringLiteral("/folder")));
    ASSERT_EQ(::chmod(QFile::encodeName(target.rootOnly()).constData(), 0700), 0);
    const QString owned = work.filePath(QStringLiteral("owned"));
    ASSERT_TRUE(QDir().mkpath(owned));
    ASSERT_EQ(::chown(QFile::encodeName(owned).constData(), owner.uid(), owner.gid()), 0);
    const QString linked = owned + QStringLiteral("/root");
    ASSERT_TRUE(QFile::link(target.rootOnly() + QStringLiteral("/folder"), linked));
    ASSERT_EQ(::lchown(QFile::encodeName(linked).constData(), owner.uid(), owner.gid()), 0);
    const QMap<QString, QByteArray> before = treeOf(target.rootOnly());

    for (const QStringList& arguments : {QStringList{QStringLiteral("/s")},
                                         QStringList{QStringLiteral("REMOVE=TRUE"), QStringLiteral("MODIFY=FALSE"),
                                                     QStringLiteral("/s")}}) {
        const QString log = work.filePath(QStringLiteral("setup.log"));
        QProcessEnvironment env = suite.environment();
        env.insert(QStringLiteral("TARN_ROOT"), linked);
        const int code = suite.run(suite.setupProgram(), arguments + QStringList{QStringLiteral("/l=") + log}, env);
        const std::string what = arguments.join(u' ').toStdString();
        EXPECT_EQ(code, 11) << what << "\n" << suite.output().toStdString();
        const QString said = QString::fromUtf8(contents(log)) + suite.output();
        EXPECT_TRUE(said.contains(QStringLiteral("the machine root %1 cannot be opened: the folder %2 belongs to the "
                                                 "account %3")
                                      .arg(linked, owned, owner.name())))
            << what << "\n" << said.toStdString();
        EXPECT_EQ(treeOf(target.rootOnly()), before) << what << ": the place only root may reach changed";
    }
}

TEST(SuiteInstallUnderTheRootOwnersLinks, NoPlantedLinkOrPipeLeadsTheInstallAstray)
{
    plantAtEveryPath(Step::Install);
}

TEST(SuiteRepairUnderTheRootOwnersLinks, NoPlantedLinkOrPipeLeadsTheRepairAstray)
{
    plantAtEveryPath(Step::Repair);
}

TEST(SuiteRemovalUnderTheRootOwnersLinks, NoPlantedLinkOrPipeLeadsTheRemovalAstray)
{
    plantAtEveryPath(Step::Remove);
}

} // namespace
