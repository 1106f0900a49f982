// The stream's 80-bit extended floats: sign and 15-bit exponent (bias 16383) in the
// last two bytes, a 64-bit mantissa with an explicit leading bit in the first eight.
#include "setup/forms/form_stream_types.h"

#include <QtEndian>

#include <cmath>

namespace tarn::setup::forms {

double ExtendedToDouble(const QByteArray& tenBytes)
{
    const quint64 mantissa = qFromLittleEndian<quint64>(tenBytes.constData());
    const quint16 signExponent = qFromLittleEndian<quint16>(tenBytes.constData() + 8);
    const int exponent = signExponent & 0x7FFF;
    const bool negative = signExponent & 0x8000;
    // A zero exponent with a zero mantissa is signed zero; the sign bit is kept, so -0.0 survives.
    if (exponent == 0 && mantissa == 0)
        return negative ? -0.0 : 0.0;
    if (exponent == 0x7FFF)
        return (mantissa << 1) != 0 ? std::nan("") : (negative ? -HUGE_VAL : HUGE_VAL);
    // The mantissa is an integer with its leading bit at bit 63, hence the extra 63: 1.0 is stored
    // as exponent 16383 with mantissa 2^63, and 2^63 * 2^-63 = 1.
    const double value = std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
    return negative ? -value : value;
}

QByteArray DoubleToExtended(double value)
{
    QByteArray out(10, '\0');
    quint16 signExponent = std::signbit(value) ? 0x8000 : 0;
    quint64 mantissa = 0;
    if (std::isnan(value)) {
        signExponent |= 0x7FFF;
        mantissa = 0xC000000000000000ULL;
    } else if (std::isinf(value)) {
        signExponent |= 0x7FFF;
        mantissa = 0x8000000000000000ULL;
    } else if (value != 0) {
        int exponent = 0;
        const double fraction = std::frexp(std::fabs(value), &exponent); // [0.5, 1)
        // For 1.0, frexp gives 0.5 with exponent 1. Scaling by 2^64 puts the leading bit at bit 63
        // (2^63), and because the fraction was doubled, the exponent needs the -1, giving 16383.
        mantissa = static_cast<quint64>(std::ldexp(fraction, 64));
        signExponent |= static_cast<quint16>(exponent - 1 + 16383);
    }
    qToLittleEndian<quint64>(mantissa, out.data());
    qToLittleEndian<quint16>(signExponent, out.data() + 8);
    return out;
}

} // namespace tarn::setup::forms
