// Faults the simulated regulator can play, chosen per command by a pattern: a regulator
// that does not answer, rejects, answers slowly, in pieces or late, with noise or with
// its port banner in the middle, or falls silent after some lines.
#pragma once

#include "tools/regsim/reply.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QString>

#include <optional>
#include <vector>

namespace tarn::regsim {

enum class FaultMode {
    Silent,      // the line is not heard: no answer, no effect
    Reject,      // answered with "?" and not carried out
    Delay,       // the whole answer starts ms later
    Split,       // the answer is cut at byte `at` (half when -1); the rest follows ms later
    Late,        // everything but the final prompt at once, the prompt ms later
    Noise,       // `text` (or a few stray bytes) goes out before the answer
    Banner,      // the port restarts at byte `at` of the answer: its banner, the rest lost
    SilentAfter, // the first `lines` matching lines are answered, later ones are not heard
    Replace,     // the line is carried out but answered with `text` instead
};

struct FaultRule {
    QString match = QStringLiteral("*"); // the line, trimmed, ignoring case; "*" matches any run
    FaultMode mode = FaultMode::Silent;
    int ms = 100;
    int at = -1;
    int lines = 0;
    QByteArray text;
    int count = 0; // 0: every match; otherwise the rule ends after acting on so many lines

    bool matches(const QByteArray& line) const;
};

// "mode=delay;ms=800;count=2;match=Read sys*": fields separated by ";", match last (it
// takes the rest of the text, so it may hold ";" and "="). In text, \r \n \t \\ and \xHH
// stand for their bytes.
std::optional<FaultRule> parseFaultSpec(const QString& spec, QString* error);
std::optional<FaultRule> faultFromJson(const QJsonObject& json, QString* error);
QJsonObject toJson(const FaultRule& rule);

// The rules in force, first match wins.
class FaultSet {
public:
    void add(const FaultRule& rule);
    void clear();

    // The rule that acts on this line, if any. Counts the line against the rule (a
    // SilentAfter rule lets its first lines pass; a counted rule expires when used up).
    std::optional<FaultRule> select(const QByteArray& line);

    QJsonArray toJson() const;

private:
    struct Entry {
        FaultRule rule;
        int seen = 0;
        int acted = 0;
    };
    std::vector<Entry> entries_;
};

// Whether the regulator hears a line that this rule acts on.
bool isHeard(const FaultRule& rule);

// The answer as the fault changes it (for the modes that let the line be heard).
Reply applyFault(const FaultRule& rule, Reply reply);

} // namespace tarn::regsim
