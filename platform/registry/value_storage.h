// How a typed value is laid down in the database's type and data columns.
#pragma once

#include "platform/registry/registry.h"
#include "platform/registry/sqlite_statement.h"

#include <optional>

namespace tarn::registry {

// Why the value cannot be stored, or nullopt when it can.
std::optional<QString> unstorableReason(const Value& value);

// Binds the value's type and data to the two parameters given.
void bindValue(Statement& statement, int typeParameter, int dataParameter, const Value& value);

// Reads a value back from the two columns given; nullopt when the row does not hold a
// value of a known type in the form bindValue writes.
std::optional<Value> readValue(const Statement& statement, int typeColumn, int dataColumn);

} // namespace tarn::registry
