/*
 * Connects the I/O-free Regulator to a pseudo-terminal, a wire log, a fault table and a JSON
 * control channel, and paces both directions at the simulated line speed baud_. Bytes from the
 * port are dropped unless the client's speed equals baud_; otherwise they are queued in incoming_
 * with their arrival times. tick releases what is due and feeds it byte by byte to the regulator,
 * then answers each finished line, through a matching fault rule when there is one, and queues the
 * reply in outgoing_. schedule points a single timer at the earlier of the two queues' next due
 * times. Control requests are dispatched by name to handler methods.
 */
#include "tools/regsim/simulator.h"

#include "platform/files/below_folder.h"
#include "platform/paths/machine_root_access.h"
#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"
#include "tools/regsim/application_commands.h"
#include "tools/regsim/control_server.h"

#include <QDir>
#include <QJsonArray>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tarn::regsim {
namespace {

std::optional<qint32> wholeNumber(const QJsonValue& v)
{
    // Accepts only JSON numbers with no fraction that fit in qint32: 12.0 gives 12, while 12.5,
    // 3e10 and the string "12" give nothing.
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (d != std::floor(d) || d < std::numeric_limits<qint32>::min() || d > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(d);
}

// A group as a word ("cnf", "CAL") or a number (1 to 9).
const settings::GroupSpec* groupOf(const QJsonValue& v)
{
    // A numeric string is looked up as a word, not as a number.
    if (v.isString())
        return settings::groupByWord(v.toString().toStdString());
    if (const auto n = wholeNumber(v))
        return settings::groupByNumber(*n);
    return nullptr;
}

// Garbage as a receiver at the wrong speed sees it; never the protocol's end marks.
QByteArray garbled(QByteArray bytes)
{
    // Setting the top bit of each byte keeps CR, LF and '>' out of the output, so a client waiting
    // for the prompt never finds one in the garbage.
    for (char& c : bytes)
        c = static_cast<char>(static_cast<unsigned char>(c) | 0x80);
    return bytes;
}

} // namespace

Simulator::Simulator(SimulatorOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      regulator_(options_.identity, options_.startInBootLoader ? Mode::BootLoader : Mode::Application),
      control_([this](const QJsonObject& request) { return control(request); }),
      baud_(options_.baud)
{
    for (const FaultRule& rule : options_.faults)
        faults_.add(rule);
    regulator_.setMeteringPromptOnly(options_.meteringPromptOnly);
    connect(&timer_, &tarn::timing::PreciseTimer::timeout, this, &Simulator::tick);
    connect(&port_, &PtyPort::received, this, &Simulator::receive);
}

Simulator::~Simulator() = default;

QString Simulator::stateDir() const
{
    // The control socket and the wire log sit in regsim under the root, named after the port: port
    // 3 gives com3.ctl and com3.wire.jsonl.
    return root_ + QStringLiteral("/regsim");
}

QString Simulator::linkPath() const
{
    return portFilesOf(root_, options_.port).link;
}

QString Simulator::controlPath() const
{
    return stateDir() + QStringLiteral("/com%1.ctl").arg(options_.port);
}

QString Simulator::wireLogPath() const
{
    return stateDir() + QStringLiteral("/com%1.wire.jsonl").arg(options_.port);
}

bool Simulator::start(QString* error)
{
    clock_.start();
    // An empty root option means the machine root; a given root is made absolute against the
    // working directory.
    root_ = options_.root.isEmpty() ? paths::machineRoot() : QDir(options_.root).absolutePath();
    if (!paths::MakeMissingMachineRoot(root_, error))
        return false;
    // The environment's machine root is held to the programs' rule: one that another
    // account could change is refused with their reason.
    if (options_.root.isEmpty() && !paths::OpenMachineRoot(error))
        return false;
    // Made through the root's handle, like every path below it, with the reason when refused.
    if (!paths::OpenFolderAt(stateDir(), files::MissingFolders::Make, error))
        return false;
    // The pty opens before the link is made, because the link names its slave path; the first step
    // that fails ends start with its reason in error.
    if (!port_.open(baud_, error))
        return false;
    if (!link_.create(portFilesOf(root_, options_.port), port_.slavePath(), error))
        return false;
    if (!log_.open(wireLogPath(), error))
        return false;
    if (!control_.listen(controlPath(), error))
        return false;
    log_.event(nowUs(), baud_,
               QStringLiteral("started in %1")
                   .arg(regulator_.mode() == Mode::Application ? QStringLiteral("application")
                                                               : QStringLiteral("boot loader")));
    return true;
}

void Simulator::receive(const QByteArray& bytes)
{
    const qint64 now = nowUs();
    const auto client = port_.clientBaud();
    // A client speed with no standard number counts as a mismatch, like any other speed; the log
    // still records the bytes, flagged, with the client speed as 0.
    const bool matches = client && *client == baud_;
    log_.received(now, client.value_or(0), bytes, !matches);
    // A receiver at the wrong speed sees framing errors, not characters: the input is lost.
    if (!matches)
        return;
    // byteMicroseconds gives the time per byte at baud_, so each line is heard only when its last
    // byte would have arrived.
    incoming_.push(Piece{bytes}, now, byteMicroseconds(baud_));
    schedule();
}

void Simulator::tick()
{
    const qint64 now = nowUs();
    // A line is heard, and its answer starts, when its last byte had arrived: a tick
    // that runs late on a loaded machine then sends at once what is due by now, and the
    // answer is on the line when a regulator's would be.
    const PacedQueue::Released heard = incoming_.takeDue(now);
    for (qsizetype i = 0; i < heard.bytes.size(); ++i) {
        // Every released byte goes through take, and each finished line is answered as of the time
        // its CR arrived, not as of now.
        if (const auto line = regulator_.take(heard.bytes.at(i)))
            hear(*line, heard.crossedUs.at(static_cast<std::size_t>(i)));
    }
    PacedQueue::Released out = outgoing_.takeDue(now);
    if (!out.bytes.isEmpty()) {
        const auto client = port_.clientBaud();
        // The speed check happens when the bytes are written, so a client that changed its speed
        // since the line was heard receives garbage, as on a real line.
        port_.write(client && *client == baud_ ? out.bytes : garbled(out.bytes));
    }
    // Speed switches take effect only after the bytes released with them are written at the old
    // speed.
    for (int baud : out.baudSwitches)
        setBaud(baud, QStringLiteral("S-COM0"));
    schedule();
}

void Simulator::schedule()
{
    // Takes the earlier due time of the two queues; with both empty the timer stops, so nothing
    // ticks while the line is idle.
    std::optional<qint64> next = incoming_.nextDueUs();
    if (const auto out = outgoing_.nextDueUs())
        next = next ? std::min(*next, *out) : *out;
    if (!next) {
        timer_.stop();
        return;
    }
    // Aims kToleranceUs early and converts microseconds to nanoseconds; a due time already past
    // gives a zero or negative delay.
    timer_.startAfterNs((*next - PacedQueue::kToleranceUs - nowUs()) * 1000);
}

void Simulator::hear(const InputLine& line, qint64 now)
{
    ++linesHeard_;
    // Faults match on the line's text. When isHeard rejects the rule, the fault is applied to an
    // empty reply and the regulator never sees the line; otherwise the fault alters the
    // regulator's real answer. linesHeard_ counts both cases.
    const std::optional<FaultRule> fault = faults_.select(line.text);
    Reply reply;
    if (fault && !isHeard(*fault)) {
        reply = applyFault(*fault, {});
    } else {
        reply = regulator_.answer(line);
        if (fault)
            reply = applyFault(*fault, std::move(reply));
    }
    send(reply, now);
}

void Simulator::send(const Reply& reply, qint64 now)
{
    // The byte time is taken once, so every piece of a reply is paced at the speed in force when
    // the reply was queued, even after a piece switches the speed.
    const double byteUs = byteMicroseconds(baud_);
    const auto client = port_.clientBaud();
    for (const Piece& piece : reply) {
        // push returns when the piece starts on the line after its pause; empty pieces are still
        // queued but are not logged.
        const qint64 start = outgoing_.push(piece, now, byteUs);
        if (!piece.bytes.isEmpty())
            log_.sent(start, baud_, piece.bytes, client.value_or(0), piece.pauseMs);
    }
    schedule();
}

void Simulator::setBaud(int baud, const QString& why)
{
    baud_ = baud;
    log_.event(nowUs(), baud_, QStringLiteral("line speed %1 (%2)").arg(baud).arg(why));
}

QJsonObject Simulator::control(const QJsonObject& request)
{
    using Handler = QJsonObject (Simulator::*)(const QJsonObject&);
    // A null handler answers success without calling anything, which is how ping works; names
    // match exactly, including case.
    static const std::pair<const char*, Handler> commands[] = {
        {"ping", nullptr},
        {"setItem", &Simulator::setItem},
        {"setFault", &Simulator::setFault},
        {"clearFaults", &Simulator::clearFaults},
        {"powerCycle", &Simulator::powerCycle},
        {"dumpState", &Simulator::dumpState},
        {"setBaud", &Simulator::setLineSpeed},
        {"setMetering", &Simulator::setMetering},
        {"quit", &Simulator::quit},
    };
    const QString name = request.value(QLatin1String("cmd")).toString();
    for (const auto& [command, handler] : commands) {
        if (name == QLatin1String(command))
            return handler == nullptr ? ControlSuccess() : (this->*handler)(request);
    }
    return ControlFailure(QStringLiteral("unknown command \"%1\"").arg(name));
}

// {"group": "cnf", "item": 11, "value": 1150, "eeprom": true, "min": 950, "max": 6000,
// "readOnly": false}: every key but group and item is optional; a null min or max
// removes that limit.
QJsonObject Simulator::setItem(const QJsonObject& request)
{
    const settings::GroupSpec* group = groupOf(request.value(QLatin1String("group")));
    const auto item = wholeNumber(request.value(QLatin1String("item")));
    if (group == nullptr || !item || !regulator_.settings().hasItem(group->number, *item))
        return ControlFailure(QStringLiteral("no such group and item"));
    SettingsStore& store = regulator_.settings();
    // Starts from the item's current limits, so keys left out keep their old limits; the hasItem
    // check above guarantees the optional holds a value.
    ItemLimits limits = *store.limits(group->number, *item);
    // For min and max, an absent key keeps the limit, null removes it, a whole number replaces it,
    // and anything else fails before anything is stored.
    for (const auto& [key, field] : {std::pair{"min", &limits.min}, std::pair{"max", &limits.max}}) {
        const QJsonValue v = request.value(QLatin1String(key));
        if (v.isUndefined())
            continue;
        if (v.isNull()) {
            field->reset();
            continue;
        }
        const auto n = wholeNumber(v);
        if (!n)
            return ControlFailure(QStringLiteral("%1 is not a whole number").arg(QLatin1String(key)));
        *field = *n;
    }
    const QJsonValue readOnly = request.value(QLatin1String("readOnly"));
    if (!readOnly.isUndefined()) {
        if (!readOnly.isBool())
            return ControlFailure(QStringLiteral("readOnly is true or false"));
        limits.readOnly = readOnly.toBool();
    }
    // The value is checked before any change, so a bad value also leaves the limits untouched.
    std::optional<qint32> value;
    if (request.contains(QLatin1String("value"))) {
        value = wholeNumber(request.value(QLatin1String("value")));
        if (!value)
            return ControlFailure(QStringLiteral("value is not a 32-bit whole number"));
    }
    // Limits are stored before the value and setValue ignores them, so a value outside the new
    // limits is kept as given; a missing or non-boolean eeprom key changes the working copy only.
    if (!store.setLimits(group->number, *item, limits))
        return ControlFailure(QStringLiteral("min is above max"));
    if (value)
        store.setValue(group->number, *item, *value, request.value(QLatin1String("eeprom")).toBool());
    // Reports the working value after the change, or the unchanged value when no value was given.
    return ControlSuccess({{"value", *store.value(group->number, *item)}});
}

QJsonObject Simulator::setFault(const QJsonObject& request)
{
    QString error;
    const auto rule = faultFromJson(request, &error);
    if (!rule)
        return ControlFailure(error);
    faults_.add(*rule);
    log_.event(nowUs(), baud_, QStringLiteral("fault %1 for \"%2\"").arg(toJson(*rule).value("mode").toString(), rule->match));
    return ControlSuccess();
}

QJsonObject Simulator::clearFaults(const QJsonObject&)
{
    faults_.clear();
    log_.event(nowUs(), baud_, QStringLiteral("faults cleared"));
    return ControlSuccess();
}

QJsonObject Simulator::powerCycle(const QJsonObject&)
{
    // Both queues and the port's unwritten output are emptied first, so nothing queued before the
    // cycle reaches the client; baud_ stays as it was.
    incoming_.clear();
    outgoing_.clear();
    port_.discardPending();
    regulator_.powerCycle();
    log_.event(nowUs(), baud_, QStringLiteral("power cycle"));
    return ControlSuccess();
}

QJsonObject Simulator::dumpState(const QJsonObject&)
{
    QJsonObject state = regulator_.toJson();
    state.insert(QStringLiteral("port"), options_.port);
    state.insert(QStringLiteral("device"), linkPath());
    state.insert(QStringLiteral("pty"), port_.slavePath());
    state.insert(QStringLiteral("baud"), baud_);
    // 0 means the client's speed has no standard number.
    state.insert(QStringLiteral("clientBaud"), port_.clientBaud().value_or(0));
    state.insert(QStringLiteral("linesHeard"), linesHeard_);
    state.insert(QStringLiteral("faults"), faults_.toJson());
    return ControlSuccess({{"state", state}});
}

QJsonObject Simulator::setLineSpeed(const QJsonObject& request)
{
    const auto baud = wholeNumber(request.value(QLatin1String("baud")));
    if (!baud || !isSupportedBaud(*baud))
        return ControlFailure(QStringLiteral("baud is one of 1200, 2400, 4800, 9600, 19200"));
    // The speed changes at once, with nothing sent on the wire; replies already queued keep the
    // pacing they were given.
    setBaud(*baud, QStringLiteral("control"));
    return ControlSuccess();
}

// {"status": 3, "pcmt": [20 numbers], "pcet": [5 numbers]}, each key optional. The status
// lines of both records always carry the status value.
QJsonObject Simulator::setMetering(const QJsonObject& request)
{
    // Works on a copy that is assigned only at the end, so any bad key leaves all the metering as
    // it was.
    Metering next = regulator_.metering();
    if (request.contains(QLatin1String("status"))) {
        const auto status = wholeNumber(request.value(QLatin1String("status")));
        if (!status)
            return ControlFailure(QStringLiteral("status is not a whole number"));
        next.status = *status;
    }
    const auto fill = [&request](const char* key, auto& target) -> bool {
        const QJsonValue v = request.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        const QJsonArray values = v.toArray();
        // The array must match the record's length exactly (20 for pcmt, 5 for pcet), and one bad
        // element rejects the whole request.
        if (!v.isArray() || values.size() != static_cast<qsizetype>(target.size()))
            return false;
        for (qsizetype i = 0; i < values.size(); ++i) {
            const auto n = wholeNumber(values[i]);
            if (!n)
                return false;
            target[static_cast<std::size_t>(i)] = *n;
        }
        return true;
    };
    if (!fill("pcmt", next.pcmt))
        return ControlFailure(QStringLiteral("pcmt takes 20 whole numbers"));
    if (!fill("pcet", next.pcet))
        return ControlFailure(QStringLiteral("pcet takes 5 whole numbers"));
    regulator_.metering() = next;
    return ControlSuccess();
}

QJsonObject Simulator::quit(const QJsonObject&)
{
    // Queued on the event loop, so quitRequested fires only after this success answer has been
    // returned.
    QTimer::singleShot(0, this, &Simulator::quitRequested);
    return ControlSuccess();
}

} // namespace tarn::regsim
