// Boolean expressions of the install script: quoted texts compared with = <> < <= > >=,
// combined from left to right with "and" / "or" and parentheses.
#pragma once

#include <QString>

namespace tarn::setup {

// "TRUE", "FALSE" or "ERROR" (any syntax error); never raises.
QString Evaluate(const QString& text);

// The unexpanded form of a script's expression: every "$" read as a double quote,
// then it must not evaluate to "ERROR".
bool IsValidExpression(const QString& text);

} // namespace tarn::setup
