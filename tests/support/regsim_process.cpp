/*
 * Runs the regsim simulator as a child process on a machine root, either the one given or a
 * temporary folder exported as TARN_ROOT, and talks to it over a local control socket. launch
 * starts it, waits for its announcement line, connects to the socket and pings; every later
 * request is one JSON line out and one JSON line back through command, and expectOk turns the
 * answer into true or a reason in error_. What passed over the port is read from the wire log file
 * under the root. stop ends the process and records whether it ended cleanly.
 */
#include "tests/support/regsim_process.h"

#include "configurator/link/defaults/settings_defaults.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcessEnvironment>

namespace tarn::test {
namespace {

// An answer on the control socket gets 60 s; quitting gets 30 s, and the same again after a kill.
constexpr int kControlTimeoutMs = 60000;
constexpr int kQuitTimeoutMs = 30000;

} // namespace

// TARN_BIN_DIR wins only when it holds an executable regsim; otherwise the program beside the test
// binary is named, which launch checks.
QString regsimProgram()
{
    const QString binDir = qEnvironmentVariable("TARN_BIN_DIR");
    if (!binDir.isEmpty() && QFileInfo(binDir + QStringLiteral("/regsim")).isExecutable())
        return binDir + QStringLiteral("/regsim");
    return QCoreApplication::applicationDirPath() + QStringLiteral("/regsim");
}

RegSim::RegSim(RegSimOptions options) : options_(std::move(options))
{
    // With no root given, a temporary folder becomes the root and is exported as TARN_ROOT for
    // this process, any earlier value kept for the destructor.
    if (options_.root.isEmpty()) {
        ownRoot_ = std::make_unique<QTemporaryDir>();
        if (!ownRoot_->isValid()) {
            error_ = QStringLiteral("cannot create a temporary machine root");
            return;
        }
        root_ = ownRoot_->path();
        if (qEnvironmentVariableIsSet("TARN_ROOT"))
            previousRoot_ = qgetenv("TARN_ROOT");
        qputenv("TARN_ROOT", root_.toLocal8Bit());
        exportedRoot_ = true;
    } else {
        root_ = options_.root;
    }
    running_ = launch();
    if (!running_)
        stop();
}

RegSim::~RegSim()
{
    stop();
    if (exportedRoot_) {
        if (previousRoot_)
            qputenv("TARN_ROOT", *previousRoot_);
        else
            qunsetenv("TARN_ROOT");
    }
}

QString RegSim::devicePath() const
{
    return root_ + QStringLiteral("/dosdevices/com%1").arg(options_.port);
}

QString RegSim::controlPath() const
{
    return root_ + QStringLiteral("/regsim/com%1.ctl").arg(options_.port);
}

QString RegSim::wireLogPath() const
{
    return root_ + QStringLiteral("/regsim/com%1.wire.jsonl").arg(options_.port);
}

bool RegSim::isRunning() const
{
    // The process may have ended since a successful launch, so its state is checked too.
    return running_ && process_.state() == QProcess::Running;
}

bool RegSim::launch()
{
    const QString program = regsimProgram();
    if (!QFileInfo(program).isExecutable()) {
        error_ = QStringLiteral("no simulator program at %1").arg(program);
        return false;
    }
    QStringList args{QStringLiteral("--port"), QString::number(options_.port), QStringLiteral("--baud"),
                     QString::number(options_.baud)};
    if (!options_.model.isEmpty())
        args << QStringLiteral("--model") << options_.model;
    if (!options_.version.isEmpty())
        args << QStringLiteral("--version") << options_.version;
    if (options_.bootLoader)
        args << QStringLiteral("--boot-loader");
    if (options_.meteringPromptOnly)
        args << QStringLiteral("--metering-prompt-only");
    for (const QString& fault : options_.faults)
        args << QStringLiteral("--fault") << fault;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child gets TARN_ROOT set to root_ even when the root was given and not exported.
    env.insert(QStringLiteral("TARN_ROOT"), root_);
    process_.setProcessEnvironment(env);
    process_.start(program, args);
    if (!process_.waitForStarted(options_.startTimeoutMs)) {
        error_ = QStringLiteral("cannot start %1: %2").arg(program, process_.errorString());
        return false;
    }
    // The simulator announces itself once its port link and control socket exist.
    const QDeadlineTimer deadline(options_.startTimeoutMs);
    QByteArray announced;
    while (!announced.contains('\n')) {
        if (process_.state() != QProcess::Running || deadline.hasExpired() ||
            !process_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            // A process still running timed out; one that ended gives its standard error as the
            // reason.
            if (process_.state() == QProcess::Running)
                error_ = QStringLiteral("the simulator did not start in time");
            else
                error_ = QStringLiteral("the simulator ended: %1")
                             .arg(QString::fromLocal8Bit(process_.readAllStandardError()).trimmed());
            return false;
        }
        announced += process_.readAllStandardOutput();
    }
    // Both the announcement text and the device link must be there.
    if (!announced.startsWith("regsim listening") || !QFileInfo(devicePath()).isSymLink()) {
        error_ = QStringLiteral("unexpected start: %1").arg(QString::fromLocal8Bit(announced));
        return false;
    }
    control_.connectToServer(controlPath());
    if (!control_.waitForConnected(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
        error_ = QStringLiteral("no control channel at %1: %2").arg(controlPath(), control_.errorString());
        return false;
    }
    return expectOk(QJsonObject{{"cmd", "ping"}});
}

// Writes one compact JSON line and reads exactly one line back. An empty object means no answer,
// with the reason in error_; a line that is not JSON also gives an empty object.
QJsonObject RegSim::command(const QJsonObject& request)
{
    if (control_.state() != QLocalSocket::ConnectedState) {
        error_ = QStringLiteral("the control channel is closed");
        return {};
    }
    control_.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    control_.flush();
    const QDeadlineTimer deadline(kControlTimeoutMs);
    while (!control_.canReadLine()) {
        if (deadline.hasExpired() ||
            !control_.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())))) {
            error_ = QStringLiteral("no answer to %1").arg(request.value("cmd").toString());
            return {};
        }
    }
    return QJsonDocument::fromJson(control_.readLine()).object();
}

bool RegSim::expectOk(const QJsonObject& request)
{
    const QJsonObject answer = command(request);
    if (answer.value(QLatin1String("ok")).toBool())
        return true;
    // An empty answer keeps the reason command already set.
    if (!answer.isEmpty())
        error_ = answer.value(QLatin1String("error")).toString();
    return false;
}

bool RegSim::setItem(const QString& group, int item, qint32 value, bool alsoEeprom)
{
    return expectOk({{"cmd", "setItem"}, {"group", group}, {"item", item}, {"value", value}, {"eeprom", alsoEeprom}});
}

bool RegSim::setItemLimits(const QString& group, int item, std::optional<qint32> min, std::optional<qint32> max,
                           bool readOnly)
{
    // Uses the same setItem command; a limit left out is sent as JSON null.
    return expectOk({{"cmd", "setItem"},
                     {"group", group},
                     {"item", item},
                     {"min", min ? QJsonValue(*min) : QJsonValue()},
                     {"max", max ? QJsonValue(*max) : QJsonValue()},
                     {"readOnly", readOnly}});
}

bool RegSim::setFault(const QString& spec)
{
    return expectOk({{"cmd", "setFault"}, {"spec", spec}});
}

bool RegSim::clearFaults()
{
    return expectOk({{"cmd", "clearFaults"}});
}

bool RegSim::powerCycle()
{
    return expectOk({{"cmd", "powerCycle"}});
}

bool RegSim::setBaud(int baud)
{
    return expectOk({{"cmd", "setBaud"}, {"baud", baud}});
}

bool RegSim::setStatus(qint32 status)
{
    // The three metering setters share the setMetering command and differ only in the key they
    // send.
    return expectOk({{"cmd", "setMetering"}, {"status", status}});
}

bool RegSim::setMeteringRecord(const std::vector<qint32>& pcmt)
{
    QJsonArray values;
    for (qint32 v : pcmt)
        values.append(v);
    return expectOk({{"cmd", "setMetering"}, {"pcmt", values}});
}

bool RegSim::setStepResponseRecord(const std::vector<qint32>& pcet)
{
    QJsonArray values;
    for (qint32 v : pcet)
        values.append(v);
    return expectOk({{"cmd", "setMetering"}, {"pcet", values}});
}

QJsonObject RegSim::dumpState()
{
    const QJsonObject answer = command({{"cmd", "dumpState"}});
    return answer.value(QLatin1String("state")).toObject();
}

std::optional<qint32> RegSim::item(const QString& group, int item, bool eeprom)
{
    // Any word of the group will do ("Calib" or "CAL"); the state names it by its own.
    const settings::GroupSpec* spec = settings::groupByWord(group.toStdString());
    // An unknown group word gives no value before any command is sent.
    if (spec == nullptr)
        return std::nullopt;
    const QString word = QString::fromLatin1(spec->word.data(), static_cast<qsizetype>(spec->word.size()));
    const QJsonObject settings = dumpState().value(QLatin1String("settings")).toObject();
    for (auto it = settings.begin(); it != settings.end(); ++it) {
        if (it.key() != word)
            continue;
        const QJsonArray values = it.value().toObject().value(eeprom ? QLatin1String("eeprom") : QLatin1String("working")).toArray();
        // Items count from 1: item 1 reads values[0]; 0 or anything past the array's end gives no
        // value.
        if (item < 1 || item > values.size())
            return std::nullopt;
        return values.at(item - 1).toInt();
    }
    return std::nullopt;
}

// Reads the JSON-lines file the simulator writes; a missing file gives an empty list, and missing
// keys leave zero, empty or false.
QList<WireEntry> RegSim::wireLog() const
{
    QList<WireEntry> entries;
    QFile file(wireLogPath());
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (!line.endsWith('\n'))
            break; // still being written
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        WireEntry e;
        e.timeMs = o.value(QLatin1String("time")).toDouble();
        e.dir = o.value(QLatin1String("dir")).toString();
        e.baud = o.value(QLatin1String("baud")).toInt();
        e.text = o.value(QLatin1String("text")).toString().toLatin1();
        e.dropped = o.value(QLatin1String("dropped")).toBool();
        e.pauseMs = o.value(QLatin1String("pause")).toDouble();
        entries.append(e);
    }
    return entries;
}

QByteArray RegSim::heard() const
{
    // Joins the text of rx entries that were not dropped, in the order logged.
    QByteArray bytes;
    for (const WireEntry& entry : wireLog()) {
        if (entry.dir == QLatin1String("rx") && !entry.dropped)
            bytes += entry.text;
    }
    return bytes;
}

QStringList RegSim::heardLines() const
{
    QStringList lines;
    // Splits on carriage returns and trims each piece: AB\r\nCD\r gives AB and CD, the newline
    // going with the trim.
    for (const QByteArray& line : heard().split('\r')) {
        const QString text = QString::fromLatin1(line).trimmed();
        if (!text.isEmpty())
            lines.append(text);
    }
    return lines;
}

bool RegSim::stop()
{
    running_ = false;
    // Once the process is not running, a later call only returns the earlier outcome.
    if (process_.state() == QProcess::NotRunning)
        return endedCleanly_;
    // A connected simulator is asked to quit; without the channel it gets a terminate request
    // instead.
    if (control_.state() == QLocalSocket::ConnectedState) {
        control_.write(QJsonDocument(QJsonObject{{"cmd", "quit"}}).toJson(QJsonDocument::Compact) + '\n');
        control_.flush();
    } else {
        process_.terminate();
    }
    bool killed = false;
    // After 30 s it is killed and waited for another 30 s.
    if (!process_.waitForFinished(kQuitTimeoutMs)) {
        process_.kill();
        process_.waitForFinished(kQuitTimeoutMs);
        killed = true;
    }
    control_.abort();
    // Clean means not killed, a normal exit and status 0; anything else sets error_, with the
    // simulator's standard error appended.
    endedCleanly_ = !killed && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    if (!endedCleanly_) {
        const QString output = QString::fromLocal8Bit(process_.readAllStandardError()).trimmed();
        error_ = killed ? QStringLiteral("the simulator had to be killed") : QStringLiteral("the simulator ended with status %1").arg(process_.exitCode());
        if (!output.isEmpty())
            error_ += QStringLiteral(": ") + output;
    }
    return endedCleanly_;
}

} // namespace tarn::test
