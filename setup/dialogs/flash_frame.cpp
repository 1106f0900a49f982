/*
 * Reads the frame rectangle from a movie file's header so the frame can be sized, and otherwise
 * only records which movie the frame holds.
 */
#include "setup/dialogs/flash_frame.h"

#include <QFile>
#include <QLabel>

namespace tarn::setup::dialogs {

namespace {

// Bits counted from the most significant bit of the first byte.
quint32 readBits(const QByteArray& bytes, int first, int count)
{
    quint32 value = 0;
    for (int bit = first; bit < first + count; ++bit) {
        const int byte = bit / 8;
        const int shift = 7 - bit % 8;
        // Example: for bytes 0x78 0x00 with first 0 and count 5, the bits 01111 give 15.
        value = (value << 1) | ((static_cast<unsigned char>(bytes.at(byte)) >> shift) & 1u);
    }
    return value;
}

} // namespace

std::optional<QSize> ReadMovieFrameSize(const QString& nativeMovieFile)
{
    QFile file(nativeMovieFile);
    // Fails on a file that cannot be opened or one too short to skip its first 8 bytes.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(8))
        return std::nullopt;
    const QByteArray rect = file.read(17);
    if (rect.size() != 17)
        return std::nullopt;
    // The rectangle starts with a 5-bit field width n, followed by four n-bit fields; the second
    // and fourth fields are read here.
    const int n = static_cast<int>(readBits(rect, 0, 5));
    if (5 + 4 * n > 17 * 8)
        return std::nullopt;
    const quint32 xMax = readBits(rect, 5 + n, n);
    const quint32 yMax = readBits(rect, 5 + 3 * n, n);
    // Converts twips to pixels by integer division: 11000 twips give 550 pixels.
    return QSize(static_cast<int>(xMax / 20), static_cast<int>(yMax / 20));
}

void LoadMovie(DialogControl& frame, const QString& nativeMovieFile, const QString& unableText)
{
    frame.movieFile = nativeMovieFile;
    if (auto* label = qobject_cast<QLabel*>(frame.widget()))
        label->setText(unableText);
    if (frame.autoSize && frame.widget()) {
        if (const auto size = ReadMovieFrameSize(nativeMovieFile))
            frame.widget()->resize(*size);
    }
}

void StopMovie(DialogControl& frame)
{
    frame.movieFile.clear();
}

} // namespace tarn::setup::dialogs
