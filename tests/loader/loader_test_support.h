// Helpers shared by the loader's tests: a private machine root and S-record lines.
#pragma once

#include <QByteArray>
#include <QTemporaryDir>
#include <QtGlobal>

namespace tarn::loader::test {

// Points TARN_ROOT at a fresh folder for the life of the object.
class TempRoot {
public:
    TempRoot()
        : previous_(qgetenv("TARN_ROOT"))
    {
        qputenv("TARN_ROOT", dir_.path().toLocal8Bit());
    }
    ~TempRoot()
    {
        if (previous_.isEmpty())
            qunsetenv("TARN_ROOT");
        else
            qputenv("TARN_ROOT", previous_);
    }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
};

// One S-record with a correct count and checksum.
inline QByteArray sRecord(char type, quint32 address, const QByteArray& data)
{
    int addressBytes = 2;
    if (type == '2' || type == '6' || type == '8')
        addressBytes = 3;
    else if (type == '3' || type == '7')
        addressBytes = 4;
    QByteArray body;
    body.append(char(addressBytes + data.size() + 1));
    for (int i = addressBytes - 1; i >= 0; --i)
        body.append(char((address >> (8 * i)) & 0xFF));
    body.append(data);
    unsigned sum = 0;
    for (char c : body)
        sum += quint8(c);
    body.append(char(~sum & 0xFF));
    return QByteArray("S") + type + body.toHex().toUpper();
}

// A small image: a header, `dataRecords` data records and the end record, LF ended.
inline QByteArray sRecordImage(int dataRecords, const QByteArray& lineEnd = "\n")
{
    QByteArray image = sRecord('0', 0, "fw") + lineEnd;
    for (int i = 0; i < dataRecords; ++i)
        image += sRecord('1', quint32(0x1000 + 16 * i), QByteArray(16, char('A' + i % 26))) + lineEnd;
    image += sRecord('9', 0x1000, {}) + lineEnd;
    return image;
}

} // namespace tarn::loader::test
