/*
 * Reads and writes install-script text: bytes come whole from the bounded script-file reader and
 * are decoded from Windows-1252, then cut at CR LF, LF or CR; saving joins lines with CR LF and
 * encodes them before writing.
 */
#include "setup/files/text_file.h"

#include "platform/text/ansi_code_page.h"

#include "setup/fileutil/script_file_access.h"

#include <QBuffer>

namespace tarn::setup {

std::optional<QByteArray> ReadTextFileBytes(const QString& nativeFile, qint64 limit, bool* missing, QString* why)
{
    return ReadScriptFile(nativeFile, limit, why, missing);
}

QStringList SplitAnsiLines(const QByteArray& bytes)
{
    const QString text = tarn::text::DecodeAnsiText(bytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        // CR followed by LF counts as one line end, so "a\r\nb" yields a and b, with no empty line
        // between them.
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the final line end becomes the last line; a text that ends in a line end adds no
    // empty line.
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

bool SaveAnsiLines(const QString& nativeFile, const QStringList& lines, QString* why)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    const auto bytes = tarn::text::EncodeAnsiText(text);
    // Encoding fails before WriteScriptFile is called, so the file is not written.
    if (!bytes) {
        if (why)
            *why = nativeFile + QStringLiteral(": a line holds a character that Windows-1252 cannot store");
        return false;
    }
    return WriteScriptFile(nativeFile, *bytes, why);
}

std::unique_ptr<QIODevice> OpenTextForReading(const QString& nativeFile, QString* error)
{
    std::optional<QByteArray> bytes = ReadScriptFile(nativeFile, kMaxTextFileBytes, error);
    if (!bytes)
        return nullptr;
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(std::move(*bytes));
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

QString ReadAnsiLine(QIODevice& file)
{
    QByteArray line;
    char c = 0;
    while (file.getChar(&c)) {
        if (c == '\n')
            break;
        if (c == '\r') {
            char next = 0;
            // Only an LF that pairs with this CR is consumed; any other byte stays for the next
            // call.
            if (file.peek(&next, 1) == 1 && next == '\n')
                file.getChar(&next);
            break;
        }
        line += c;
    }
    return tarn::text::DecodeAnsiText(line);
}

} // namespace tarn::setup
