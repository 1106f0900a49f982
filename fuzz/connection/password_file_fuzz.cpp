// Feeds arbitrary bytes to the password-file reader. A file that parses is checked
// against a candidate only when its iteration count keeps the run quick.
#include "configurator/link/connection/password_file.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    const std::optional<tarn::link::StoredPassword> stored = tarn::link::ParsePasswordFile(bytes, &error);
    if (!stored) {
        if (error.isEmpty())
            __builtin_trap();
        return 0;
    }
    if (stored->form == tarn::link::StoredPassword::Form::Installed ||
        stored->iterations <= tarn::link::PasswordHashMinIterations)
        (void)stored->Matches(QStringLiteral("QZM"));
    return 0;
}
