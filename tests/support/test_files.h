// Whole files for tests: written with their folders, read back (or "<missing>"), and
// every entry of a tree as it stands.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace tarn::test {

inline void WriteTestFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(content), content.size()) << path.toStdString();
}

inline QByteArray ReadTestFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Every entry below a folder (links as themselves) with its mode, owner and group, and a
// file's bytes: the same map before and after means nothing there changed.
inline QMap<QString, QByteArray> TestTreeEntries(const QString& folder)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        out.insert(QDir(folder).relativeFilePath(path),
                   QByteArray::number(st.st_mode, 8) + ' ' + QByteArray::number(st.st_uid) + ' '
                       + QByteArray::number(st.st_gid) + ' ' + (S_ISREG(st.st_mode) ? ReadTestFile(path) : QByteArray()));
    }
    return out;
}

} // namespace tarn::test
