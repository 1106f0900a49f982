// Dialog rules: one line each, "when property P of control A is (not) V, set property
// Q of control B to W". They read and write control properties by name as text.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::setup::dialogs {

class PoolTemplate;

struct DialogRule {
    bool notEqual = false;
    QString testControl, testProperty, testValue;
    QString targetControl, targetProperty, targetValue;
};

DialogRule ParseDialogRule(const QString& line);

// Property access by control and property name, as the rules use it.
class RulePropertyAccess {
public:
    virtual ~RulePropertyAccess() = default;
    // nullopt when the control or the property does not exist.
    virtual std::optional<QString> get(const QString& control, const QString& property) = 0;
    // Writes only when the current text differs; nothing when either is missing.
    virtual void set(const QString& control, const QString& property, const QString& text) = 0;
};

// A value holding "." names a control's property when there is one; else it stays.
QString ResolvePropertyReference(RulePropertyAccess& access, const QString& value);

// Evaluates every rule in order. A write can fire a handler that applies the rules
// again, nested inside this evaluation. Rules whose writes keep firing one another
// would nest without end: nesting stops at kMaxRuleNesting levels, and one outermost
// evaluation looks at no more than kMaxRuleChecks rule lines in all.
inline constexpr int kMaxRuleNesting = 16;
inline constexpr int kMaxRuleChecks = 20000;
struct RuleNesting {
    int depth = 0;
    int checks = 0; // rule lines looked at since the outermost evaluation began
};
void ApplyRuleLines(RulePropertyAccess& access, const QStringList& lines, RuleNesting& nesting);

// The rules of a dialog against its controls.
void ApplyDialogRules(PoolTemplate& form);
std::optional<QString> GetComponentPropertyText(PoolTemplate& form, const QString& control, const QString& property);
void SetComponentPropertyText(PoolTemplate& form, const QString& control, const QString& property, const QString& text);

} // namespace tarn::setup::dialogs
