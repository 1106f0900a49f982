// A stored property bag comes from a form file: any mix of keys and kinds must read into a
// control without harm, and what the control then writes must read back the same.
#include "Controls/HyperLink/hyperlink_core.h"
#include "Controls/HyperLink/hyperlink_surface.h"
#include "Controls/HyperLink/property_bag.h"

#include <QApplication>
#include <QByteArray>
#include <cstdint>
#include <iterator>
#include <cstdlib>

using namespace tarn::hyperlink;

namespace {

class QuietSurface : public HyperLinkSurface {
public:
    QSize size = HyperLinkCore::kDesignSize;
    QSize surfaceSize() const override { return size; }
    void resizeSurface(const QSize& s) override { size = s; }
    void repaintSurface() override {}
    QWidget* hitTestWindow() const override { return nullptr; }
    QRect hitRect() const override { return QRect(QPoint(0, 0), size); }
    std::optional<bool> ambientUserMode() const override { return true; }
    QFont ambientFont() const override { return QFont(); }
    void applyCursor(const QCursor&) override {}
    QWidget* ownerWindow() const override { return nullptr; }
    double dotsPerInchX() const override { return 96; }
    double dotsPerInchY() const override { return 96; }
};

// Texts keep to printable ASCII: a character outside the installed fonts sends the system's
// font matcher looking for fallbacks, and it keeps what it finds for good.
QString printable(const QByteArray& bytes)
{
    QString text;
    for (char c : bytes)
        text += QChar(0x20 + quint8(c) % 0x5F);
    return text;
}

// Each entry: a key index byte, a kind byte, a length byte and that many payload bytes.
QVariant valueOf(quint8 kind, const QByteArray& payload)
{
    switch (kind % 8) {
    case 0: return QVariant(!payload.isEmpty() && payload[0] != 0);
    case 1: return QVariant(payload.toHex().left(8).toUInt(nullptr, 16));
    case 2: return QVariant(qint32(payload.toHex().left(8).toUInt(nullptr, 16)));
    case 3: return QVariant(payload.toHex().toLongLong(nullptr, 16));
    case 4: return QVariant(printable(payload));
    case 5: {
        // Every distinct font costs the system's font matcher memory it never gives back, so
        // the fonts come from a small set; what matters here is how the bag carries them.
        static const char* const families[] = {"DejaVu Sans", "DejaVu Serif", "Tahoma"};
        const quint8 pick = payload.isEmpty() ? 0 : quint8(payload[0]);
        QFont font(QString::fromLatin1(families[pick % std::size(families)]));
        font.setPointSize(pick & 0x08 ? 12 : 8);
        font.setBold(pick & 0x10);
        font.setUnderline(pick & 0x20);
        return QVariant(font);
    }
    case 6: {
        const int w = payload.isEmpty() ? 0 : quint8(payload[0]) % 64;
        const int h = payload.size() < 2 ? 0 : quint8(payload[1]) % 64;
        QImage image(w, h, QImage::Format_ARGB32);
        if (!image.isNull())
            image.fill(Qt::red);
        return QVariant(image);
    }
    default: return QVariant(payload);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QStringList& keys = HyperLinkCore::propertyKeys();
    PropertyBag bag;
    size_t at = 0;
    while (at + 3 <= size) {
        const QString key = keys[data[at] % keys.size()];
        const quint8 kind = data[at + 1];
        const size_t length = std::min<size_t>(data[at + 2], size - at - 3);
        bag.set(key, valueOf(kind, QByteArray(reinterpret_cast<const char*>(data + at + 3), qsizetype(length))));
        at += 3 + length;
    }

    QuietSurface surface;
    HyperLinkCore core(surface);
    core.ReadProperties(bag);
    PropertyBag written;
    core.WriteProperties(written);

    QuietSurface otherSurface;
    HyperLinkCore again(otherSurface);
    again.ReadProperties(written);
    PropertyBag rewritten;
    again.WriteProperties(rewritten);
    if (rewritten.keys() != written.keys())
        std::abort();
    for (const QString& key : written.keys())
        if (rewritten.value(key) != written.value(key))
            std::abort();
    return 0;
}
