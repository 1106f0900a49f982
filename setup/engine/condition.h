// The condition of "If" and "Else If": a variable's stored value against an expanded
// value, compared as signed integers when both read as integers, else as text.
#pragma once

#include <QString>

namespace tarn::setup {

class ScriptVariables;

// code "0" equal, "1" contains (numbers: equal), "2" greater, "3" contains ignoring
// case (numbers: equal), "4" equal ignoring the case of A-Z, "5" the variable exists;
// any other code does not hold. The negation flag inverts the result.
bool EvaluateCondition(const ScriptVariables& vars, const QString& variable, const QString& code,
                       const QString& value, bool negate);

} // namespace tarn::setup
