/*
 * Cuts the bytes at each LF and decodes each line as UTF-8 or through the ANSI code page.
 */
#include "setup/engine/text_lines.h"

#include "platform/text/ansi_code_page.h"

#include <QString>

namespace tarn::setup {

QStringList SplitTextLines(const QByteArray& bytes, TextEncoding encoding)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        // With no LF left, this line is the last one: "a\nb" gives two lines, "a\n" gives one.
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        if (end < 0)
            end = bytes.size();
        qsizetype stop = end;
        // Only a single CR right before the line end is dropped.
        if (stop > start && bytes.at(stop - 1) == '\r')
            --stop;
        const char* text = bytes.constData() + start;
        lines.append(encoding == TextEncoding::Utf8 ? QString::fromUtf8(text, stop - start)
                                                    : tarn::text::DecodeAnsiText(QByteArray::fromRawData(text, stop - start)));
        start = next;
    }
    return lines;
}

} // namespace tarn::setup
