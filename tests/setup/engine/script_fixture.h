// Test helper: every script fixture is written as a readable description, packed into
// the stored form by the packer and read back through a real file.
#pragma once

#include "setup/engine/script_lists.h"
#include "tests/setup/engine/printers.h"

#include <QString>

namespace tarn::setup::testing {

ScriptLists PackAndRead(const QString& description);
// The stored bytes written to a fresh temporary file, read back through the reader.
ScriptLists ReadStored(const QByteArray& stored);

} // namespace tarn::setup::testing
