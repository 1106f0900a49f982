/*
 * Formats byte counts and turns received blocks into a percentage and a status line.
 */
#include "setup/media/download_progress.h"

#include <utility>

namespace tarn::setup {

QString FormatThousands(qint64 number)
{
    const bool negative = number < 0;
    QString digits = QString::number(number);
    if (negative)
        digits.remove(0, 1);
    // Grouping works from the right on the unsigned digits: -1234567 loses its sign, takes commas
    // at 4 and then 1, and gets "-" back as "-1,234,567".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return negative ? QLatin1Char('-') + digits : digits;
}

DownloadProgressMeter::DownloadProgressMeter(QString bytesReceivedText)
    : m_bytesReceivedText(std::move(bytesReceivedText))
{
}

void DownloadProgressMeter::addBlock(qint64 bytes)
{
    m_received += bytes;
    int next;
    // Rounded up by one and capped: 50 of 200 bytes gives 26, and 200 of 200 gives 100.
    if (m_total > 0)
        next = static_cast<int>(qMin<qint64>(m_received * 100 / m_total + 1, 100));
    else
        next = m_percentage >= 100 ? 0 : m_percentage + 1;
    m_percentage = next;
}

QString DownloadProgressMeter::text() const
{
    QString text = FormatThousands(m_received) + QLatin1Char(' ') + m_bytesReceivedText;
    if (m_total > 0)
        text += QStringLiteral(", ") + QString::number(m_percentage) + QStringLiteral("% complete");
    return text;
}

} // namespace tarn::setup
