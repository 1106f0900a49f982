// How a roll-back journal is kept on disk: a private folder in the machine root named
// with kFolderPrefix, holding the `lock` a live run holds, the `journal` of tab-separated
// percent-encoded lines, and the files kept for the roll-back under plain names. A "new"
// line (a file the run made where nothing stood) names the file by its device and inode
// as its third field ("device:inode"); a journal written before that field existed is
// still read, and the roll-back leaves such a file where it is, saying why. A "kept" line
// (a file moved or linked into the journal folder under a plain name, its third field)
// names, when a file of the run replaced it, that file by its device and inode as its
// fourth field.
#pragma once

#include "platform/installer/deflating_device.h"
#include "platform/registry/registry.h"

#include <QByteArray>
#include <QDataStream>
#include <QtEndian>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVector>

#include <optional>

namespace tarn::installer::journal {

inline const QString kFolderPrefix = QStringLiteral(".installer-rollback-");
inline const QString kJournalName = QStringLiteral("journal");
inline const QString kLockName = QStringLiteral("lock");

// Each byte of the text's UTF-8 other than a letter, a digit or one of "-._~" as "%XX"
// (upper-case hex), as QUrl::toPercentEncoding() writes it; a line is written for each
// file a run places, so without the general routine's tables.
inline QByteArray encodeField(const QString& text)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QByteArray out(utf8.size() * 3, Qt::Uninitialized);
    char* to = out.data();
    for (const char c : utf8) {
        const uchar b = uchar(c);
        if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9') || b == '-' || b == '.'
            || b == '_' || b == '~') {
            *to++ = c;
        } else {
            *to++ = '%';
            *to++ = hex[b >> 4];
            *to++ = hex[b & 0xF];
        }
    }
    out.truncate(to - out.constData());
    return out;
}

inline QString decodeField(const QByteArray& field)
{
    return QUrl::fromPercentEncoding(field);
}

// A registry value as one journal field; "none" for a value that did not exist. The
// value is compressed ("z:"): the product's own record lists every installed file by its
// path, many megabytes of near-alike lines, which a repair or removal journals whole and
// holds for its roll-back until it ends. A journal written before keeps its values plain
// ("v:"), and is read as well.
inline QString encodeValue(const registry::Value& v)
{
    // Deflated as the stream writes it: the stream's bytes are never held whole beside
    // the value they come from.
    DeflatingDevice packed(1);
    QDataStream out(&packed);
    const auto write = [&](QDataStream& to) {
        to << quint32(v.type) << v.text << v.strings << v.dword << v.qword << v.bytes;
    };
    write(out);
    if (const QByteArray deflated = packed.finish(); !deflated.isEmpty())
        return QStringLiteral("z:") + QString::fromLatin1(deflated.toBase64());
    QByteArray plain; // zlib failed (out of memory): the value is journalled as it is
    QDataStream plainOut(&plain, QIODevice::WriteOnly);
    write(plainOut);
    return QStringLiteral("v:") + QString::fromLatin1(plain.toBase64());
}

// What a compressed field holds, or empty when it cannot hold what it claims: its first
// four bytes give the length unpacked, which deflate can make at most 1032 times the
// bytes behind them, so a damaged or planted claim allocates nothing.
inline QByteArray uncompressField(const QByteArray& packed)
{
    constexpr qint64 MostDeflateExpands = 1032;
    if (packed.size() < 4
        || qFromBigEndian<quint32>(packed.constData()) > (packed.size() - 4) * MostDeflateExpands + 64)
        return {};
    return qUncompress(packed);
}

// Whether the length that comes next in `in` (of a text, a byte array or a list, as
// the stream writes them) can be met by the bytes left: the stream would otherwise
// allocate whatever length a damaged or planted journal claims before it reads a byte.
inline bool nextLengthFits(QDataStream& in, qint64 bytesPerItem)
{
    const QByteArray head = in.device()->peek(4);
    if (head.size() < 4)
        return false;
    const quint32 length = qFromBigEndian<quint32>(head.constData());
    return length == 0xFFFFFFFFu || qint64(length) * bytesPerItem <= in.device()->bytesAvailable() - 4;
}

inline std::optional<registry::Value> decodeValue(const QString& field)
{
    const bool compressed = field.startsWith(QLatin1String("z:"));
    if (!compressed && !field.startsWith(QLatin1String("v:")))
        return std::nullopt;
    QByteArray bytes = QByteArray::fromBase64(QStringView(field).mid(2).toLatin1());
    if (compressed) {
        bytes = uncompressField(bytes);
        if (bytes.isEmpty())
            return std::nullopt;
    }
    QDataStream in(&bytes, QIODevice::ReadOnly);
    registry::Value v;
    quint32 type = 0;
    in >> type;
    // A text's length counts bytes, a list's its texts (each at least a length).
    if (!nextLengthFits(in, 1))
        return std::nullopt;
    in >> v.text;
    quint32 count = 0;
    if (!nextLengthFits(in, 4))
        return std::nullopt;
    in >> count;
    for (quint32 i = 0; i < count; ++i) {
        QString text;
        if (!nextLengthFits(in, 1))
            return std::nullopt;
        in >> text;
        v.strings.append(text);
    }
    in >> v.dword >> v.qword;
    if (!nextLengthFits(in, 1))
        return std::nullopt;
    in >> v.bytes;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    v.type = registry::ValueType(type);
    return v;
}

// A journal's complete lines, each split into its decoded fields; `committed` when the
// run got to its end (a "commit" line). The last piece is a dead run's unfinished line
// (or nothing): its change was never made.
inline QVector<QStringList> parseJournal(const QByteArray& text, bool* committed)
{
    QVector<QStringList> entries;
    *committed = false;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QStringList fields;
        for (const QByteArray& f : lines[i].split('\t'))
            fields.append(decodeField(f));
        if (fields.value(0) == QLatin1String("commit"))
            *committed = true;
        entries.append(fields);
    }
    return entries;
}

} // namespace tarn::installer::journal
