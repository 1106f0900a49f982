// Conditions of sequence rows, launch conditions, features and components, in the
// installer's condition language: properties, %environment variables, the states of
// features (&action, !installed) and components ($action, ?installed), quoted texts and
// integers; compared with = <> < > <= >=, and with >< (contains), << (starts with) and
// >> (ends with) on texts, which on integers are a bitwise AND and a comparison of the
// high and low 16 bits; "~" before an operator compares texts without regard to case;
// joined with NOT, AND, OR, XOR, EQV and IMP (binding in that order, NOT the tightest)
// and parentheses. A value alone is true when it is set: a property holding "0" is
// true, the integer 0 false. An integer compared with something that is no integer is
// false, except with <>, which is true; a quoted text always compares as a text.
#pragma once

#include <QHash>
#include <QMap>
#include <QString>

#include <optional>

namespace tarn::installer {

// The states of features and components as conditions read them.
namespace installstate {
inline constexpr int Unknown = -1; // no action (or, for an installed state, not known)
inline constexpr int Advertised = 1;
inline constexpr int Absent = 2;
inline constexpr int Local = 3;
inline constexpr int Source = 4;
} // namespace installstate

// The run's features and components: what it does with each (action) and what the
// machine holds (installed). A name not listed reads as installstate::Unknown. Hashed:
// a package of many thousand components fills and asks these for each of them.
struct InstallStates {
    QHash<QString, int> featureAction, featureInstalled, componentAction, componentInstalled;
};

// True or false; nullopt for a condition this installer cannot read. An empty
// condition is true. Without `states`, every feature and component state is unknown.
std::optional<bool> evaluateCondition(const QString& condition, const QMap<QString, QString>& properties,
                                      const InstallStates* states = nullptr);

// Whether the condition is one the installer can read, whatever the values it meets.
bool conditionIsReadable(const QString& condition);

} // namespace tarn::installer
