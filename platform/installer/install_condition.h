// Conditions of components and sequence actions: properties, quoted texts and
// integers, compared with = <> < > <= >= (with "~" before them texts compare without
// regard to case), joined with NOT, AND, OR and parentheses.
#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace tarn::installer {

// True or false; nullopt for a condition this installer cannot read. An empty
// condition is true.
std::optional<bool> evaluateCondition(const QString& condition, const QMap<QString, QString>& properties);

} // namespace tarn::installer
