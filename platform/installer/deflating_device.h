// A write-only device that deflates what is written to it as it comes, into the form
// qUncompress reads: the length unpacked (four bytes, big-endian) and a zlib stream.
// What is written is never held whole: a product's record, journalled before a repair
// or removal writes over it, runs to many megabytes.
#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>

struct z_stream_s;

namespace tarn::installer {

class DeflatingDevice final : public QIODevice {
public:
    // Level as zlib's: 1 is the fastest.
    explicit DeflatingDevice(int level);
    ~DeflatingDevice() override;

    // The bytes written, deflated; empty when zlib failed. Closes the device.
    QByteArray finish();

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 size) override;

private:
    bool deflateAll(int flush);

    std::unique_ptr<z_stream_s> stream_;
    QByteArray packed_;
    quint64 unpackedSize_ = 0;
    bool failed_ = false;
};

} // namespace tarn::installer
