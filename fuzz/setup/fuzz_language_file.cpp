// Feeds arbitrary bytes to the language-file loader.
#include "setup/engine/language_file.h"
#include "setup/engine/message_table.h"

#include <cstddef>
#include <cstdint>

// Loads the same bytes twice into one table, first as German and then with an empty language name,
// so the second load runs over whatever the first stored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tarn::setup::MessageTable table;
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    tarn::setup::LoadLanguageText(table, bytes, QStringLiteral("German"));
    tarn::setup::LoadLanguageText(table, bytes, QString());
    return 0;
}
