// How a roll-back journal is kept on disk: a private folder in the machine root named
// with kFolderPrefix, holding the `lock` a live run holds, the `journal` of tab-separated
// percent-encoded lines, and the files kept for the roll-back under plain names.
#pragma once

#include "platform/registry/registry.h"

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QString>
#include <QUrl>

#include <optional>

namespace tarn::installer::journal {

inline const QString kFolderPrefix = QStringLiteral(".installer-rollback-");
inline const QString kJournalName = QStringLiteral("journal");
inline const QString kLockName = QStringLiteral("lock");

inline QByteArray encodeField(const QString& text)
{
    return QUrl::toPercentEncoding(text);
}

inline QString decodeField(const QByteArray& field)
{
    return QUrl::fromPercentEncoding(field);
}

// A registry value as one journal field; "none" for a value that did not exist.
inline QString encodeValue(const registry::Value& v)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << quint32(v.type) << v.text << v.strings << v.dword << v.qword << v.bytes;
    return QStringLiteral("v:") + QString::fromLatin1(bytes.toBase64());
}

inline std::optional<registry::Value> decodeValue(const QString& field)
{
    if (!field.startsWith(QLatin1String("v:")))
        return std::nullopt;
    const QByteArray bytes = QByteArray::fromBase64(field.mid(2).toLatin1());
    QDataStream in(bytes);
    registry::Value v;
    quint32 type = 0;
    in >> type >> v.text >> v.strings >> v.dword >> v.qword >> v.bytes;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    v.type = registry::ValueType(type);
    return v;
}

} // namespace tarn::installer::journal
