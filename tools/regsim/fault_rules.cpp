/*
 * Builds FaultRule values from a text spec or a JSON object, checks their ranges and writes them
 * back as JSON. FaultSet keeps rules in the order added; select counts each line against the first
 * rule whose pattern matches and drops a rule whose count is used up. The caller asks isHeard
 * whether that rule lets the line take effect, then passes the regulator's reply through
 * applyFault, which reshapes its pieces.
 */
#include "tools/regsim/fault_rules.h"

#include <QJsonArray>

#include <algorithm>
#include <cctype>
#include <array>
#include <utility>

namespace tarn::regsim {
namespace {

using namespace wire;

// Bounds checked by checkRule: ms up to 600000 (ten minutes), text up to 4096 bytes after
// unescaping.
constexpr int kMaxMs = 600000;
constexpr int kMaxText = 4096;
const QByteArray kDefaultNoise("\xfe\x15~#\x80", 5);

// Mode names for specs and JSON, looked up in both directions, so each name here is what toJson
// writes and what parsing accepts; Replace is spelled "reply".
const std::array<std::pair<FaultMode, const char*>, 9> modeNames{{
    {FaultMode::Silent, "silent"},
    {FaultMode::Reject, "reject"},
    {FaultMode::Delay, "delay"},
    {FaultMode::Split, "split"},
    {FaultMode::Late, "late"},
    {FaultMode::Noise, "noise"},
    {FaultMode::Banner, "banner"},
    {FaultMode::SilentAfter, "silentafter"},
    {FaultMode::Replace, "reply"},
}};

std::optional<FaultMode> modeFromName(const QString& name)
{
    for (const auto& [mode, text] : modeNames) {
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return mode;
    }
    return std::nullopt;
}

QString modeName(FaultMode mode)
{
    for (const auto& [m, text] : modeNames) {
        if (m == mode)
            return QString::fromLatin1(text);
    }
    return {};
}

// Turns a spec's text into bytes: a\x41\r\n gives a, A, CR, LF. Other characters must fit one byte
// and are copied as they are. error must not be null; on failure it is set and nothing is
// returned.
std::optional<QByteArray> unescape(const QString& text, QString* error)
{
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() > 0xFF) {
            *error = QStringLiteral("text holds a character beyond one byte");
            return std::nullopt;
        }
        if (c != QLatin1Char('\\')) {
            out += static_cast<char>(c.unicode());
            continue;
        }
        if (++i >= text.size()) {
            *error = QStringLiteral("text ends in a lone backslash");
            return std::nullopt;
        }
        const QChar e = text[i];
        if (e == QLatin1Char('r')) {
            out += '\r';
        } else if (e == QLatin1Char('n')) {
            out += '\n';
        } else if (e == QLatin1Char('t')) {
            out += '\t';
        } else if (e == QLatin1Char('\\')) {
            out += '\\';
        } else if (e == QLatin1Char('x')) {
            const auto isHex = [](QChar h) { return std::isxdigit(static_cast<unsigned char>(h.toLatin1())) != 0; };
            // i sits on the x, so both digits exist only when i + 2 is inside the text; both are
            // tested as hex digits before toInt reads them.
            bool ok = i + 2 < text.size() && isHex(text[i + 1]) && isHex(text[i + 2]);
            const int v = ok ? text.mid(i + 1, 2).toInt(&ok, 16) : 0;
            if (!ok) {
                *error = QStringLiteral("\\x needs two hexadecimal digits");
                return std::nullopt;
            }
            out += static_cast<char>(v);
            i += 2;
        } else {
            *error = QStringLiteral("unknown escape \\%1").arg(e);
            return std::nullopt;
        }
    }
    return out;
}

// Checks shared by both parsers. at may be -1, which applyFault reads as half the first piece; an
// empty match could only ever match an empty line.
bool checkRule(const FaultRule& rule, QString* error)
{
    if (rule.ms < 0 || rule.ms > kMaxMs) {
        *error = QStringLiteral("ms must lie between 0 and %1").arg(kMaxMs);
        return false;
    }
    if (rule.at < -1 || rule.lines < 0 || rule.count < 0) {
        *error = QStringLiteral("at, lines and count may not be negative");
        return false;
    }
    if (rule.text.size() > kMaxText) {
        *error = QStringLiteral("text is longer than %1 bytes").arg(kMaxText);
        return false;
    }
    if (rule.match.isEmpty()) {
        *error = QStringLiteral("match is empty");
        return false;
    }
    return true;
}

std::optional<int> toCount(const QString& value, QString* error, const QString& key)
{
    bool ok = false;
    const int v = value.trimmed().toInt(&ok);
    if (!ok) {
        *error = QStringLiteral("%1 is not a whole number: %2").arg(key, value);
        return std::nullopt;
    }
    return v;
}

// Splits the first piece at byte `at`; the second part waits `pauseMs`.
Reply splitFirst(Reply reply, qsizetype at, int pauseMs)
{
    // reply must not be empty. The cut is clamped into the first piece, so a cut past its end
    // leaves an empty second piece that carries only the pause.
    Piece& first = reply.front();
    at = std::clamp<qsizetype>(at, 0, first.bytes.size());
    // The second part takes over the baud switch, so the speed changes after the last byte;
    // cutting "OK\r\n> " at 4 sends "OK\r\n" now and "> " pauseMs later.
    Piece rest{first.bytes.mid(at), pauseMs, first.switchBaudAfter};
    first.bytes.truncate(at);
    first.switchBaudAfter = 0;
    reply.insert(reply.begin() + 1, rest);
    return reply;
}

} // namespace

bool FaultRule::matches(const QByteArray& line) const
{
    // Only "*" is special, so that "?" and brackets in commands stay literal.
    QString pattern;
    // The text between stars is escaped and joined by .*, so "Read sys*" matches any line
    // beginning "read sys" in any case; the pattern is rebuilt on every call.
    const QStringList parts = match.split(QLatin1Char('*'));
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            pattern += QStringLiteral(".*");
        pattern += QRegularExpression::escape(parts[i]);
    }
    const QRegularExpression re(QRegularExpression::anchoredPattern(pattern),
                                QRegularExpression::CaseInsensitiveOption |
                                    QRegularExpression::DotMatchesEverythingOption);
    return re.match(QString::fromLatin1(line.trimmed())).hasMatch();
}

// Fills a FaultRule from its defaults field by field; a repeated key overwrites the earlier value.
// A spec with no mode fails, as does one that checkRule refuses.
std::optional<FaultRule> parseFaultSpec(const QString& spec, QString* error)
{
    QString ignored;
    if (error == nullptr)
        error = &ignored;
    FaultRule rule;
    bool haveMode = false;
    QString rest = spec.trimmed();
    while (!rest.isEmpty()) {
        const qsizetype eq = rest.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            *error = QStringLiteral("expected key=value in \"%1\"").arg(rest);
            return std::nullopt;
        }
        const QString key = rest.left(eq).trimmed().toLower();
        QString value;
        // match takes everything after its '=', so a field written after it becomes part of the
        // pattern.
        if (key == QLatin1String("match")) {
            value = rest.mid(eq + 1);
            rest.clear();
        } else {
            const qsizetype semi = rest.indexOf(QLatin1Char(';'), eq);
            // Other values run to the next ';' and are not trimmed here, so text keeps its spaces;
            // mode and the numbers trim their own.
            value = semi < 0 ? rest.mid(eq + 1) : rest.mid(eq + 1, semi - eq - 1);
            rest = semi < 0 ? QString() : rest.mid(semi + 1).trimmed();
        }
        if (key == QLatin1String("mode")) {
            const auto mode = modeFromName(value.trimmed());
            if (!mode) {
                *error = QStringLiteral("unknown fault mode \"%1\"").arg(value);
                return std::nullopt;
            }
            rule.mode = *mode;
            haveMode = true;
        } else if (key == QLatin1String("match")) {
            rule.match = value.trimmed();
        } else if (key == QLatin1String("text")) {
            const auto text = unescape(value, error);
            if (!text)
                return std::nullopt;
            rule.text = *text;
        } else if (key == QLatin1String("ms") || key == QLatin1String("at") || key == QLatin1String("lines") ||
                   key == QLatin1String("count")) {
            const auto n = toCount(value, error, key);
            if (!n)
                return std::nullopt;
            int& field = key == QLatin1String("ms") ? rule.ms
                         : key == QLatin1String("at") ? rule.at
                         : key == QLatin1String("lines") ? rule.lines
                                                         : rule.count;
            field = *n;
        } else {
            *error = QStringLiteral("unknown fault field \"%1\"").arg(key);
            return std::nullopt;
        }
    }
    if (!haveMode) {
        *error = QStringLiteral("a fault needs a mode");
        return std::nullopt;
    }
    if (!checkRule(rule, error))
        return std::nullopt;
    return rule;
}

// A "spec" member wins over every other member. Otherwise mode is required, match defaults to "*",
// missing numbers keep their defaults and text is taken literally, without spec escapes.
std::optional<FaultRule> faultFromJson(const QJsonObject& json, QString* error)
{
    QString ignored;
    if (error == nullptr)
        error = &ignored;
    if (json.contains(QLatin1String("spec")))
        return parseFaultSpec(json.value(QLatin1String("spec")).toString(), error);
    FaultRule rule;
    const auto mode = modeFromName(json.value(QLatin1String("mode")).toString());
    if (!mode) {
        *error = QStringLiteral("unknown fault mode \"%1\"").arg(json.value(QLatin1String("mode")).toString());
        return std::nullopt;
    }
    rule.mode = *mode;
    rule.match = json.value(QLatin1String("match")).toString(QStringLiteral("*"));
    for (const auto& [key, field] : {std::pair{"ms", &rule.ms}, std::pair{"at", &rule.at},
                                     std::pair{"lines", &rule.lines}, std::pair{"count", &rule.count}}) {
        const QJsonValue v = json.value(QLatin1String(key));
        if (v.isUndefined())
            continue;
        // A number must be whole: 2.5 fails because its int value differs from the double.
        if (!v.isDouble() || v.toDouble() != static_cast<double>(v.toInt())) {
            *error = QStringLiteral("%1 is not a whole number").arg(QLatin1String(key));
            return std::nullopt;
        }
        *field = v.toInt();
    }
    const QString text = json.value(QLatin1String("text")).toString();
    for (QChar c : text) {
        if (c.unicode() > 0xFF) {
            *error = QStringLiteral("text holds a character beyond one byte");
            return std::nullopt;
        }
    }
    rule.text = text.toLatin1();
    if (!checkRule(rule, error))
        return std::nullopt;
    return rule;
}

QJsonObject toJson(const FaultRule& rule)
{
    return {{"match", rule.match},      {"mode", modeName(rule.mode)},
            {"ms", rule.ms},            {"at", rule.at},
            {"lines", rule.lines},      {"text", QString::fromLatin1(rule.text)},
            {"count", rule.count}};
}

void FaultSet::add(const FaultRule& rule)
{
    entries_.push_back(Entry{rule});
}

void FaultSet::clear()
{
    entries_.clear();
}

// The first rule whose pattern matches decides, even when it then lets the line pass, so later
// rules never see that line. seen counts every match, acted only the times the rule is returned.
std::optional<FaultRule> FaultSet::select(const QByteArray& line)
{
    for (auto it = entries_.begin(); it != entries_.end(); ++it) {
        if (!it->rule.matches(line))
            continue;
        ++it->seen;
        // With lines=2 the first two matching lines get nothing and are answered normally; from
        // the third on the rule is returned and silences the line.
        if (it->rule.mode == FaultMode::SilentAfter && it->seen <= it->rule.lines)
            return std::nullopt;
        FaultRule acting = it->rule;
        ++it->acted;
        // With count=2 the entry goes on its second action; count 0 never expires. Erasing
        // invalidates it, which is why the function returns at once.
        if (it->rule.count > 0 && it->acted >= it->rule.count)
            entries_.erase(it);
        return acting;
    }
    return std::nullopt;
}

QJsonArray FaultSet::toJson() const
{
    QJsonArray out;
    for (const Entry& e : entries_) {
        QJsonObject o = regsim::toJson(e.rule);
        o.insert(QStringLiteral("seen"), e.seen);
        o.insert(QStringLiteral("acted"), e.acted);
        out.append(o);
    }
    return out;
}

bool isHeard(const FaultRule& rule)
{
    return rule.mode != FaultMode::Silent && rule.mode != FaultMode::SilentAfter && rule.mode != FaultMode::Reject;
}

Reply applyFault(const FaultRule& rule, Reply reply)
{
    switch (rule.mode) {
    case FaultMode::Silent:
    case FaultMode::SilentAfter:
        return {};
    // Reject and Replace drop the whole reply, with any pause or baud switch it held.
    case FaultMode::Reject:
        return {Piece{kReject}};
    case FaultMode::Replace:
        return {Piece{rule.text}};
    case FaultMode::Noise: {
        // The noise goes inside the first piece, after its pause and right before the answer.
        const QByteArray noise = rule.text.isEmpty() ? kDefaultNoise : rule.text;
        if (reply.empty())
            return {Piece{noise}};
        reply.front().bytes.prepend(noise);
        return reply;
    }
    default:
        break;
    }
    if (reply.empty())
        return reply;
    const qsizetype size = reply.front().bytes.size();
    // Cut point for Split and Banner: rule.at, or half the first piece when at is -1; a 9-byte
    // piece gives 4.
    const qsizetype at = rule.at >= 0 ? rule.at : size / 2;
    switch (rule.mode) {
    case FaultMode::Delay:
        reply.front().pauseMs += rule.ms;
        return reply;
    case FaultMode::Split:
        return splitFirst(std::move(reply), at, rule.ms);
    case FaultMode::Late: {
        // Everything before the last prompt of the first piece goes now, the prompt and any bytes
        // after it ms later; with no prompt the whole piece waits ms.
        const qsizetype prompt = reply.front().bytes.lastIndexOf(kPrompt);
        if (prompt < 0) {
            reply.front().pauseMs += rule.ms;
            return reply;
        }
        return splitFirst(std::move(reply), prompt, rule.ms);
    }
    case FaultMode::Banner: {
        // The port restarts: what was sent stays sent, the rest of the answer is lost.
        Piece first = reply.front();
        first.bytes.truncate(std::clamp<qsizetype>(at, 0, size));
        first.bytes += QByteArray(kCrLf) + kPortBanner + kCrLf;
        first.switchBaudAfter = 0;
        return {first};
    }
    default:
        return reply;
    }
}

} // namespace tarn::regsim
