#include "setup/engine/script_reader.h"

#include "platform/text/ansi_code_page.h"
#include "platform/files/fresh_memory.h"
#include "platform/files/whole_file.h"
#include "setup/engine/script_error.h"

#include <algorithm>
#include <array>

namespace tarn::setup {

namespace {

// Splits Windows-1252 text into lines; a line ends at LF, and a CR before it belongs to the end.
//
// A long script is hundreds of thousands of short lines. Each line's text is a piece of
// one shared block that holds the decoded script (every piece followed by its own
// terminating zero, as a text of its own is), so reading the script takes one
// allocation instead of one per line, and dropping the lists frees one block. A piece
// is an ordinary shared text: changing it copies it first, and the block lives until
// its last piece is gone.
class LineSource {
public:
    explicit LineSource(const QByteArray& bytes)
        : m_bytes(bytes)
        , m_texts(bytes.size() + 1, Qt::Uninitialized)
        , m_free(reinterpret_cast<char16_t*>(m_texts.data()))
        , m_prepared(m_free)
        , m_blockEnd(m_free + m_texts.size() + 1)
    {
        tarn::files::AskForLargePages(m_free, std::size_t(m_blockEnd - m_free) * sizeof(char16_t));
    }

    bool atEnd() const { return m_pos >= m_bytes.size(); }

    QString next() { return textOf(nextBytes()); }

    // repeated: texts that lines of this list repeat in the same order (each parameter
    // block starts with its command's identifier); such a line shares the text read
    // before instead of taking a piece of its own.
    QStringList list(const QStringList& repeated = {})
    {
        QStringList items;
        items.reserve(linesBeforeEnd());
        tarn::files::PrepareFreshMemory(items.constData(), items.capacity() * qsizetype(sizeof(QString)));
        qsizetype expected = nextNonEmpty(repeated, 0);
        for (;;) {
            const QByteArrayView bytes = nextBytes();
            if (bytes == "$")
                return items;
            if (expected < repeated.size() && isText(bytes, repeated.at(expected))) {
                items.append(repeated.at(expected));
                expected = nextNonEmpty(repeated, expected + 1);
                continue;
            }
            items.append(textOf(bytes));
        }
    }

private:
    QByteArrayView nextBytes()
    {
        if (atEnd())
            throw ScriptError(QStringLiteral("The install script is incomplete: it ends before its last item."));
        qsizetype end = m_bytes.indexOf('\n', m_pos);
        qsizetype next = end + 1;
        if (end < 0) {
            end = m_bytes.size();
            next = end;
        }
        qsizetype stop = end;
        if (stop > m_pos && m_bytes.at(stop - 1) == '\r')
            --stop;
        const QByteArrayView bytes(m_bytes.constData() + m_pos, stop - m_pos);
        m_pos = next;
        return bytes;
    }

    static qsizetype nextNonEmpty(const QStringList& texts, qsizetype from)
    {
        while (from < texts.size() && texts.at(from).isEmpty())
            ++from;
        return from;
    }

    // Whether the line decodes to `text`; decoded where the block is still free, which
    // a piece for the line would take anyway.
    bool isText(QByteArrayView bytes, const QString& text)
    {
        if (bytes.size() != text.size())
            return false;
        prepareBlock(bytes.size());
        tarn::text::DecodeAnsiInto(bytes, m_free);
        return std::equal(m_free, m_free + bytes.size(), reinterpret_cast<const char16_t*>(text.constData()));
    }

    // The block's memory is asked for a stretch at a time ahead of the pieces, so only
    // what the pieces take is made ready (lines that share a text take none).
    void prepareBlock(qsizetype length)
    {
        constexpr qsizetype kStretch = 256 * 1024;
        if (m_free + length + 1 <= m_prepared)
            return;
        char16_t* const until = std::min(m_blockEnd, std::max(m_prepared, m_free + length + 1) + kStretch);
        tarn::files::PrepareFreshMemory(m_prepared, (until - m_prepared) * qsizetype(sizeof(char16_t)));
        m_prepared = until;
    }

    // The number of lines before the next "$" line (or to the end of the text), so a
    // long list takes its room at once.
    qsizetype linesBeforeEnd() const
    {
        qsizetype count = 0;
        for (qsizetype pos = m_pos; pos < m_bytes.size(); ++count) {
            qsizetype end = m_bytes.indexOf('\n', pos);
            if (end < 0)
                end = m_bytes.size();
            const qsizetype length = end - pos;
            if ((length == 1 || (length == 2 && m_bytes.at(pos + 1) == '\r')) && m_bytes.at(pos) == '$')
                break;
            pos = end + 1;
        }
        return count;
    }

    // A new piece of the block: the line decoded where the block is still free. Each
    // line leaves at least its line feed's room behind it, so the block, one character
    // longer than the script, holds every line with its terminating zero.
    QString piece(QByteArrayView bytes)
    {
        prepareBlock(bytes.size());
        tarn::text::DecodeAnsiInto(bytes, m_free);
        m_free[bytes.size()] = u'\0';
        QString::DataPointer shared(m_texts.data_ptr());
        shared.ptr = m_free;
        shared.size = bytes.size();
        m_free += bytes.size() + 1;
        return QString(std::move(shared));
    }

    // Short lines come again and again in a long script (command names, flags, media
    // folders, variable names): a line seen lately shares its text instead of taking a
    // piece of its own.
    static constexpr qsizetype kLongestShared = 64;
    struct Recent {
        QByteArrayView bytes;
        QString text;
    };

    QString textOf(QByteArrayView bytes)
    {
        if (bytes.size() > kLongestShared)
            return piece(bytes);
        Recent& recent = m_recent[qHash(bytes) % m_recent.size()];
        if (recent.bytes.data() == nullptr || recent.bytes != bytes)
            recent = Recent{bytes, piece(bytes)};
        return recent.text;
    }

    const QByteArray& m_bytes;
    qsizetype m_pos = 0;
    QString m_texts;
    char16_t* m_free;
    char16_t* m_prepared;
    char16_t* const m_blockEnd;
    std::array<Recent, 512> m_recent;
};

} // namespace

namespace {

// The lists as read, before the parameter blocks and look-up indexes are made from them.
struct ReadLines {
    ScriptLists lists;
    QStringList parameterLines;
};

ReadLines readLines(const QByteArray& bytes)
{
    LineSource in(bytes);
    ReadLines read;
    ScriptLists& s = read.lists;
    s.ScriptCommands = in.list();
    s.ScriptCommandBlockIds = in.list();
    read.parameterLines = in.list(s.ScriptCommandBlockIds);
    s.ScriptCommandFlags = in.list();
    s.productCode = in.next();
    s.title = in.next();
    s.PluginCommandNames = in.list();
    s.publisher = in.next();
    s.supportContact = in.next();
    s.helpLink = in.next();
    s.updateLink = in.next();
    s.comments = in.next();
    s.version = in.next();
    s.MediaPasswords = in.list();
    s.ScriptCommandMedia = in.list();
    const QString cacheMode = in.next();
    bool ok = false;
    s.cacheMode = cacheMode.trimmed().toInt(&ok);
    if (!ok)
        throw ScriptError(QStringLiteral("The install script is damaged: its cache mode is no number: ") + cacheMode);
    s.ComponentSizes = in.list();
    s.revisionCode = in.next();
    s.MediaFileList = in.list();
    s.languageChoice = in.next();
    s.defaultLanguage = in.next();
    s.CommandMediaIds = in.list();
    s.CompilerVariables = in.list();
    return read;
}

ScriptLists indexLines(ReadLines read)
{
    ScriptLists& s = read.lists;
    const qsizetype n = s.ScriptCommands.size();
    if (s.ScriptCommandBlockIds.size() != n || s.ScriptCommandFlags.size() != n || s.ScriptCommandMedia.size() != n)
        throw ScriptError(QStringLiteral("The install script is damaged: its command lists differ in length (%1 names, %2 block identifiers, %3 flags, %4 media folders).")
                              .arg(n)
                              .arg(s.ScriptCommandBlockIds.size())
                              .arg(s.ScriptCommandFlags.size())
                              .arg(s.ScriptCommandMedia.size()));

    QStringList& lines = read.parameterLines;
    const QLatin1String wildDollar("$WILD_DOLLAR$");
    const QLatin1String dollar("$DOLLAR$");
    for (QString& line : lines)
        if ((line.size() == wildDollar.size() && line.compare(wildDollar, Qt::CaseInsensitive) == 0)
            || (line.size() == dollar.size() && line.compare(dollar, Qt::CaseInsensitive) == 0))
            line = QStringLiteral("$");
    s.ScriptParameterBlocks = ParameterBlocks({std::move(lines)}, s.ScriptCommandBlockIds);
    s.buildIndexes();
    return std::move(s);
}

} // namespace

ScriptLists ParseInstallScript(const QByteArray& bytes)
{
    return indexLines(readLines(bytes));
}

ScriptLists ParseInstallScript(QByteArray&& bytes)
{
    ReadLines read = readLines(bytes);
    // The lines hold texts of their own: the bytes go before the indexes are made, which
    // then take the memory the bytes had instead of memory the process never touched.
    bytes = QByteArray();
    return indexLines(std::move(read));
}

} // namespace tarn::setup
