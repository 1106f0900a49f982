#include "platform/installer/deflating_device.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <utility>

namespace tarn::installer {

namespace {

constexpr qsizetype HeaderBytes = 4; // the length unpacked, as qCompress writes it
constexpr qsizetype PieceBytes = 64 * 1024;

} // namespace

DeflatingDevice::DeflatingDevice(int level) : stream_(std::make_unique<z_stream_s>())
{
    failed_ = deflateInit(stream_.get(), level) != Z_OK;
    packed_.resize(HeaderBytes);
    open(QIODevice::WriteOnly);
}

DeflatingDevice::~DeflatingDevice()
{
    if (!failed_)
        deflateEnd(stream_.get());
}

qint64 DeflatingDevice::readData(char*, qint64)
{
    return -1;
}

qint64 DeflatingDevice::writeData(const char* data, qint64 size)
{
    if (failed_)
        return -1;
    // zlib takes at most an unsigned int's worth of bytes at once.
    for (qint64 done = 0; done < size;) {
        const qint64 piece = std::min<qint64>(size - done, std::numeric_limits<uInt>::max());
        stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data + done));
        stream_->avail_in = uInt(piece);
        if (!deflateAll(Z_NO_FLUSH))
            return -1;
        done += piece;
    }
    unpackedSize_ += quint64(size);
    return size;
}

// Deflates what zlib holds as input, growing the packed bytes a piece at a time.
bool DeflatingDevice::deflateAll(int flush)
{
    for (;;) {
        const qsizetype used = packed_.size();
        packed_.resize(used + PieceBytes);
        stream_->next_out = reinterpret_cast<Bytef*>(packed_.data() + used);
        stream_->avail_out = uInt(PieceBytes);
        const int result = deflate(stream_.get(), flush);
        packed_.resize(packed_.size() - qsizetype(stream_->avail_out));
        if (result == Z_STREAM_END)
            return true;
        if (result != Z_OK && result != Z_BUF_ERROR) {
            failed_ = true;
            return false;
        }
        // Without Z_FINISH, zlib is done once it has taken all input and left room over.
        if (flush != Z_FINISH && stream_->avail_in == 0 && stream_->avail_out != 0)
            return true;
    }
}

QByteArray DeflatingDevice::finish()
{
    close();
    // The header holds the length in 32 bits, as qUncompress reads it.
    if (failed_ || unpackedSize_ > std::numeric_limits<quint32>::max() || !deflateAll(Z_FINISH))
        return {};
    qToBigEndian<quint32>(quint32(unpackedSize_), packed_.data());
    packed_.squeeze();
    return std::exchange(packed_, {});
}

} // namespace tarn::installer
