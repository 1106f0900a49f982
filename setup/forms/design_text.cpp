#include "setup/forms/design_text.h"

namespace tarn::setup::forms {

namespace {

// The code points of bytes 0x80 to 0x9F; the rest of the code page equals Latin-1.
// Bytes the code page leaves undefined map to themselves.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

} // namespace

QString DecodeDesignText(const QByteArray& bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += (b >= 0x80 && b < 0xA0) ? QChar(kHighControls[b - 0x80]) : QChar(b);
    }
    return out;
}

bool EncodeDesignText(const QString& text, QByteArray* bytes)
{
    bytes->clear();
    bytes->reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80 || (u >= 0xA0 && u < 0x100)) {
            bytes->append(static_cast<char>(u));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 32; ++i)
            if (kHighControls[i] == u)
                found = i;
        if (found < 0)
            return false;
        bytes->append(static_cast<char>(0x80 + found));
    }
    return true;
}

} // namespace tarn::setup::forms
