#include "setup/files/text_file.h"

#include "setup/engine/ansi_code_page.h"

#include "platform/files/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarn::setup {

namespace {

// A regular file opened without following a pipe or a device into a hang.
std::unique_ptr<QFile> openRegular(const QString& nativeFile, qint64* size, bool* missing)
{
    const QByteArray path = QFile::encodeName(nativeFile);
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (missing)
            *missing = errno == ENOENT;
        return nullptr;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    if (size)
        *size = st.st_size;
    return file;
}

} // namespace

std::optional<QByteArray> ReadWholeFile(const QString& nativeFile, qint64 limit, bool* missing)
{
    if (missing)
        *missing = false;
    qint64 size = 0;
    const auto file = openRegular(nativeFile, &size, missing);
    if (!file || size > limit)
        return std::nullopt;
    QByteArray bytes = file->read(limit + 1);
    if (bytes.size() > limit || file->error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

QStringList SplitAnsiLines(const QByteArray& bytes)
{
    const QString text = DecodeAnsiText(bytes);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

bool SaveAnsiLines(const QString& nativeFile, const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    const auto bytes = EncodeAnsiText(text);
    if (!bytes)
        return false;
    return tarn::files::WriteWholeFile(nativeFile, *bytes);
}

std::unique_ptr<QFile> OpenTextForReading(const QString& nativeFile)
{
    return openRegular(nativeFile, nullptr, nullptr);
}

QString ReadAnsiLine(QFile& file)
{
    QByteArray line;
    char c = 0;
    while (file.getChar(&c)) {
        if (c == '\n')
            break;
        if (c == '\r') {
            char next = 0;
            if (file.peek(&next, 1) == 1 && next == '\n')
                file.getChar(&next);
            break;
        }
        line += c;
    }
    return DecodeAnsiText(line);
}

} // namespace tarn::setup
