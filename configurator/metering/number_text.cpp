/*
 * Formats and checks the decimal texts of the metering boxes, using the caller's decimal
 * separator.
 */
#include "configurator/metering/number_text.h"

#include "configurator/link/common/number_format.h"

namespace tarn::metering {

QString SignedPlainText(double value, QChar decimalSeparator)
{
    const QString text = tarn::link::PlainNumber(value, decimalSeparator);
    // A non-negative value gets a blank in the sign column, so 120 becomes " 120" while -5 stays
    // "-5".
    return text.startsWith(u'-') ? text : QStringLiteral(" ") + text;
}

bool IsNumberText(const QString& text, QChar decimalSeparator)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+'))
        ++i;
    bool digits = false;
    bool separator = false;
    for (; i < t.size(); ++i) {
        // Only ASCII digits count; a second separator or any other character rejects the text.
        if (t[i].isDigit() && t[i].unicode() < 128)
            digits = true;
        else if (t[i] == decimalSeparator && !separator)
            separator = true;
        else
            return false;
    }
    // A sign or separator alone, or an empty text, has no digit and is rejected: with ',' as
    // separator, "-1,5" passes and "-," fails.
    return digits;
}

} // namespace tarn::metering
