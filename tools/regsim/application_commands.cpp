/*
 * Answers one line typed at the simulated regulator's application prompt. answerApplicationLine
 * first tries the Read/Edit settings form on the raw line. If that does not match, it normalises
 * the line and walks a fixed table in order, matching the whole key or, for assignment rows, the
 * part before "=". The first hit calls its handler with the raw line and the text after its first
 * "=". Handlers read or change the shared ApplicationContext (settings store, metering, ports) and
 * build a Reply that mostly echoes the line and ends with the prompt; anything unmatched gets the
 * reject reply.
 */
#include "tools/regsim/application_commands.h"

#include "tools/regsim/wire_number.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <functional>

namespace tarn::regsim {
namespace {

using namespace wire;

// The command as the table matches it: upper case, blanks removed.
QByteArray normalise(const QByteArray& line)
{
    QByteArray out;
    out.reserve(line.size());
    for (char c : line) {
        // Only ASCII a to z are lowered and other bytes pass unchanged, so "Save all" and
        // "SAVEALL" both give the key "SAVEALL".
        if (c != ' ' && c != '\t')
            out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return out;
}

// One piece holding the body with the prompt appended after it.
Reply prompted(const QByteArray& body)
{
    return {Piece{body + kPrompt}};
}

// A metering record's end: the prompt line, or its ">" alone.
Reply meteringPrompted(const QByteArray& body, const ApplicationContext& c)
{
    return c.meteringPromptOnly ? Reply{Piece{body + kPrompt[0]}} : prompted(body);
}

Reply rejected()
{
    return {Piece{kReject}};
}

QByteArray echoOf(const QByteArray& line)
{
    return line + kCrLf;
}

struct Request {
    QByteArray line;     // as received, without CR
    QByteArray argument; // the text behind "=" for the assignment commands
};

using Handler = std::function<CommandResult(const Request&, ApplicationContext&)>;

// The DSP and boot versions are fixed at 1.00; only the model, style number and firmware version
// come from the identity.
QByteArray identityBody(const Identity& id)
{
    return "Model: " + id.model + kCrLf + "Style Number: " + id.styleNumber + kCrLf + "Firmware VER " +
           id.version + kCrLf + "DSP VER 1.00" + kCrLf + "Boot VER 1.00" + kCrLf;
}

CommandResult identity(const Request& r, ApplicationContext& c)
{
    return {prompted(echoOf(r.line) + identityBody(c.identity))};
}

// The status value comes before the word, so that a reader takes the text before
// "STATUS" as the value.
CommandResult status(const Request&, ApplicationContext& c)
{
    return {prompted(QByteArray::number(c.metering.status) + kCrLf + "STATUS" + kCrLf)};
}

// The metering record starts with its first value line, without an echo.
CommandResult meteringRecord(const Request&, ApplicationContext& c)
{
    QByteArray body;
    // One value per line for every pcmt slot, then the word PCMT. Slot 18 carries the current
    // status instead of its stored value.
    for (std::size_t i = 0; i < c.metering.pcmt.size(); ++i) {
        const qint32 v = i == 18 ? c.metering.status : c.metering.pcmt[i];
        body += QByteArray::number(v) + kCrLf;
    }
    return {meteringPrompted(body + "PCMT" + kCrLf, c)};
}

// The step-response record follows the echo of its command.
CommandResult stepResponseRecord(const Request& r, ApplicationContext& c)
{
    QByteArray body = echoOf(r.line);
    // Same shape as PCMT, except that slot 4 carries the status and no closing word follows the
    // values.
    for (std::size_t i = 0; i < c.metering.pcet.size(); ++i) {
        const qint32 v = i == 4 ? c.metering.status : c.metering.pcet[i];
        body += QByteArray::number(v) + kCrLf;
    }
    return {meteringPrompted(body, c)};
}

// "Save all" ends on its own word followed by a blank, LF and CR, then the prompt, so
// that a caller waiting for either ends.
CommandResult saveAll(const Request& r, ApplicationContext& c)
{
    // The store is saved before the answer is built, so the reply only goes out after the save.
    c.settings.saveToEeprom();
    return {prompted(echoOf(r.line) + "SAVE ALL \n\r")};
}

CommandResult defaultAll(const Request& r, ApplicationContext& c)
{
    c.settings.loadDefaults();
    return {prompted(echoOf(r.line) + "DEFAULT ALL" + kCrLf)};
}

// Exit changes no state here; only the echo and its word go out.
CommandResult exitCommand(const Request& r, ApplicationContext&)
{
    return {prompted(echoOf(r.line) + "EXIT \n\r")};
}

CommandResult access(const Request& r, ApplicationContext&)
{
    return {prompted(echoOf(r.line) + "GLOBAL" + kCrLf)};
}

CommandResult help(const Request& r, ApplicationContext&)
{
    QByteArray body = echoOf(r.line);
    // The help text is the echo followed by applicationCommandNames, one per line.
    for (const QByteArray& name : applicationCommandNames())
        body += name + kCrLf;
    return {prompted(body)};
}

CommandResult flash(const Request& r, ApplicationContext&)
{
    // The echo still goes out as a normal reply; enterBootLoader tells the caller to switch to the
    // boot loader after it.
    CommandResult out{prompted(echoOf(r.line))};
    out.enterBootLoader = true;
    return out;
}

// Used for a value that parses but that the regulator cannot take. It echoes the line and adds
// "Out of Range", unlike the reject answer given to text that does not parse.
CommandResult outOfRange(const Request& r)
{
    return {prompted(echoOf(r.line) + "Out of Range" + kCrLf)};
}

CommandResult frontPortBaud(const Request& r, ApplicationContext&)
{
    // Nothing is stored in the context for this port; the new speed travels only on the last reply
    // piece.
    const auto baud = parseCount(r.argument);
    if (!baud)
        return {rejected()};
    if (!isSupportedBaud(*baud))
        return outOfRange(r);
    CommandResult out{prompted(echoOf(r.line))};
    // The answer still goes out at the old speed; the port changes speed after it.
    out.reply.back().switchBaudAfter = *baud;
    return out;
}

CommandResult secondPortBaud(const Request& r, ApplicationContext& c)
{
    const auto baud = parseCount(r.argument);
    if (!baud)
        return {rejected()};
    if (!isSupportedBaud(*baud))
        return outOfRange(r);
    // Only the stored setting changes, and the port this line arrived on keeps its speed.
    c.ports.com1Baud = *baud;
    return {prompted(echoOf(r.line))};
}

// Baud, parity letter and stop bits: "9600,E,1".
CommandResult rs485PortSettings(const Request& r, ApplicationContext& c)
{
    // For example, "9600,e,1" gives baud 9600, parity "E" after upper-casing and 1 stop bit,
    // stored as "9600,E,1". A wrong part count or an unparsable part is rejected; a parity other
    // than N, O or E, or stop bits other than 1 or 2, is Out of Range.
    const QByteArrayList parts = r.argument.trimmed().split(',');
    if (parts.size() != 3)
        return {rejected()};
    const auto baud = parseCount(parts[0]);
    const QByteArray parity = parts[1].trimmed().toUpper();
    const auto stopBits = parseCount(parts[2]);
    if (!baud || parity.size() != 1 || !stopBits)
        return {rejected()};
    if (!isSupportedBaud(*baud) || !QByteArray("NOE").contains(parity) || (*stopBits != 1 && *stopBits != 2))
        return outOfRange(r);
    c.ports.com2 = QByteArray::number(*baud) + ',' + parity + ',' + QByteArray::number(*stopBits);
    return {prompted(echoOf(r.line))};
}

CommandResult setModbus(const Request& r, ApplicationContext& c)
{
    const QByteArrayList parts = r.argument.trimmed().split(',');
    if (parts.size() != 2)
        return {rejected()};
    const auto address = parseCount(parts[0]);
    const auto delay = parseCount(parts[1]);
    if (!address || !delay)
        return {rejected()};
    // The address must be 1 to 247 and the delay at most 200. For example, "17,50" stores both
    // values, while "0,50" is Out of Range and changes nothing.
    if (*address < 1 || *address > 247 || *delay > 200)
        return outOfRange(r);
    c.ports.modbusAddress = *address;
    c.ports.modbusDelay = *delay;
    return {prompted(echoOf(r.line))};
}

CommandResult readModbus(const Request& r, ApplicationContext& c)
{
    // Unlike the other commands, there is no separate echo: the answer is the raw line, "=", then
    // the address and delay, for example "SG-MODBUS2=17,50".
    return {prompted(r.line + "=" + QByteArray::number(c.ports.modbusAddress) + "," +
                     QByteArray::number(c.ports.modbusDelay) + kCrLf)};
}

CommandResult emptyLine(const Request&, ApplicationContext&)
{
    // A blank line also reaches here, because normalising it leaves the empty key.
    return {prompted({})};
}

// "Read cnf 11=" and "Edit cnf 11=1200" in any case, with blanks before the number and
// before "=". The echo runs up to and including "=" and the stored value follows, so an
// edit that was clamped shows what the regulator keeps.
std::optional<CommandResult> readOrEdit(const QByteArray& line, ApplicationContext& c)
{
    // Static, so the pattern is compiled once. The group word is letters only and the item is 1 to
    // 6 digits; everything after "=" is captured, line-break bytes included.
    static const QRegularExpression form(QStringLiteral(R"(^\s*(READ|EDIT)\s+([A-Z]+)\s*(\d{1,6})\s*=(.*)$)"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::DotMatchesEverythingOption);
    // fromLatin1 maps each byte to one character, so toLatin1 on the value capture gives back the
    // original bytes.
    const QRegularExpressionMatch m = form.match(QString::fromLatin1(line));
    if (!m.hasMatch())
        return std::nullopt;
    const settings::GroupSpec* group = settings::groupByWord(m.captured(2).toStdString());
    const int item = m.captured(3).toInt();
    // An unknown group word, or an item the store does not have, is rejected before any edit is
    // tried.
    if (group == nullptr || !c.settings.hasItem(group->number, item))
        return CommandResult{rejected()};
    if (m.captured(1).compare(QLatin1String("EDIT"), Qt::CaseInsensitive) == 0) {
        const auto value = parseSettingValue(m.captured(4).toLatin1());
        // A value that does not parse, or an edit the store does not report as Stored, gets the
        // reject reply and nothing is echoed.
        if (!value || c.settings.edit(group->number, item, *value) != EditOutcome::Stored)
            return CommandResult{rejected()};
    }
    // The echo is cut from the raw line, so its case and blanks are kept. The pattern required
    // "=", so indexOf cannot return -1 here.
    const QByteArray echo = line.left(line.indexOf('=') + 1);
    return CommandResult{prompted(echo + QByteArray::number(*c.settings.value(group->number, item)) + kCrLf)};
}

enum class Match { Exact, Assignment };

struct Command {
    const char* name; // normalised: upper case, no blanks
    Match match;
    Handler handler;
};

const std::vector<Command>& commandTable()
{
    // The first matching row wins. The exact SG-MODBUS2 row reads the setting, while a key
    // containing "=" can only reach the assignment row below it.
    static const std::vector<Command> table{
        {"", Match::Exact, emptyLine},
        {"GF-VER", Match::Exact, identity},
        {"VER", Match::Exact, identity},
        {"STATUS", Match::Exact, status},
        {"PCMT", Match::Exact, meteringRecord},
        {"PCET", Match::Exact, stepResponseRecord},
        {"SAVEALL", Match::Exact, saveAll},
        {"DEFAULTALL", Match::Exact, defaultAll},
        {"EXIT", Match::Exact, exitCommand},
        {"ACCESS", Match::Exact, access},
        {"HELP", Match::Exact, help},
        {"FLASH", Match::Exact, flash},
        {"SG-MODBUS2", Match::Exact, readModbus},
        {"SG-MODBUS2", Match::Assignment, setModbus},
        {"S-COM0", Match::Assignment, frontPortBaud},
        {"S-COM1", Match::Assignment, secondPortBaud},
        {"S-COM2", Match::Assignment, rs485PortSettings},
    };
    return table;
}

} // namespace

bool isSupportedBaud(int baud)
{
    static constexpr std::array<int, 5> bauds{1200, 2400, 4800, 9600, 19200};
    // For example, 9600 passes and 38400 does not.
    return std::find(bauds.begin(), bauds.end(), baud) != bauds.end();
}

// No ">" in these: a reader may take any ">" for the prompt.
QByteArrayList applicationCommandNames()
{
    return {"Read GROUP ITEM=", "Edit GROUP ITEM=VALUE", "GF-VER", "VER", "STATUS", "PCMT", "PCET",
            "Save all", "DEFAULT ALL", "Exit", "access", "help", "FLASH", "SG-MODBUS2",
            "SG-MODBUS2=ADDRESS,DELAY", "S-COM0=BAUD", "S-COM1=BAUD", "S-COM2=BAUD,PARITY,STOPBITS"};
}

CommandResult answerApplicationLine(const QByteArray& line, ApplicationContext& context)
{
    // Read/Edit is tried first on the raw line, because its blanks separate the group word from
    // the item number; normalising "READ CNF 11=" would merge them into "READCNF11=".
    if (auto result = readOrEdit(line, context))
        return *result;
    const QByteArray key = normalise(line);
    // The key and the raw line have the same first "=", so "s-com0 = 9600" gives key
    // "S-COM0=9600", matches "S-COM0", and passes the argument " 9600".
    const int equals = key.indexOf('=');
    for (const Command& command : commandTable()) {
        if (command.match == Match::Exact && key == command.name)
            return command.handler(Request{line, {}}, context);
        if (command.match == Match::Assignment && equals >= 0 && key.left(equals) == command.name)
            return command.handler(Request{line, line.mid(line.indexOf('=') + 1)}, context);
    }
    return {rejected()};
}

} // namespace tarn::regsim
