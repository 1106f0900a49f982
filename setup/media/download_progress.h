// What a download shows while it runs: the bytes received with thousands separators and,
// when the size is known, the percentage done.
#pragma once

#include <QString>

namespace tarn::setup {

// Decimal digits grouped by three from the right with ",": 1234567 -> "1,234,567".
QString FormatThousands(qint64 number);

class DownloadProgressMeter {
public:
    // bytesReceivedText: the setup program's localized "bytes received".
    explicit DownloadProgressMeter(QString bytesReceivedText);

    // The full size of the file, 0 when the server did not say.
    void setTotal(qint64 total) { m_total = total; }
    // Bytes already on disk before this transfer's data.
    void setReceived(qint64 received) { m_received = received; }

    // Counts one block of body data and works out the percentage and text for it.
    // Without a total the percentage steps by one per block and wraps after 100.
    void addBlock(qint64 bytes);

    qint64 total() const { return m_total; }
    qint64 received() const { return m_received; }
    int percentage() const { return m_percentage; }
    QString text() const;

private:
    QString m_bytesReceivedText;
    qint64 m_total = 0;
    qint64 m_received = 0;
    int m_percentage = 0;
};

} // namespace tarn::setup
