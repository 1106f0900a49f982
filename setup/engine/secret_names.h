// Secrets among the setup's variables and properties: names that mark a password or
// a product key, whose values never reach the trace log and only reach files that
// their owner alone may read.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::setup {

// True for variable and property names whose values are secrets (passwords, product
// keys).
bool IsSecretName(const QString& name);
// True when a name/value list holds a secret name with a value.
bool HoldsSecretValue(const QStringList& pairs);
// The pairs with every secret value replaced by a mask, and inside every value (a
// command line such as CMDLINE) each NAME=value whose name is secret.
QStringList MaskSecretValues(const QStringList& pairs);
// A text with each NAME=value (or NAME="value") whose name is secret masked.
QString MaskSecretAssignments(const QString& text);
inline const QString kMaskedValue = QStringLiteral("********");

} // namespace tarn::setup
