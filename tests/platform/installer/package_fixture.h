// Installer packages built with wixl from the .wxs fixtures, in a fresh machine root.
#pragma once

#include "platform/installer/msi_database.h"
#include "platform/paths/paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace tarn::installer::testing {

inline QString fixtureFolder()
{
    return QStringLiteral(TARN_INSTALLER_FIXTURES);
}

// A file's bytes; "<missing>" when it cannot be read.
inline QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Builds data/<name>.wxs into <folder>/<name>.msi; empty on failure (with the reason added to the test).
// Every folder and file under the machine root, files with their bytes; the registry
// (registry.db and its journal files) aside.
// Writes a fixture file whole, with the folders it lies in.
inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QString native(const char* windowsPath)
{
    return paths::toNative(QString::fromUtf8(windowsPath));
}

inline QMap<QString, QByteArray> entriesUnder(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        if (!rel.startsWith(QLatin1String("registry.db")))
            out.insert(rel, QFileInfo(path).isDir() ? QByteArray("<folder>") : readAll(path));
    }
    return out;
}

inline QString buildPackage(const QString& name, const QString& folder)
{
    const QString output = QDir(folder).filePath(name + QStringLiteral(".msi"));
    QProcess wixl;
    wixl.setWorkingDirectory(fixtureFolder());
    wixl.start(QStringLiteral("wixl"), {QStringLiteral("-o"), output, name + QStringLiteral(".wxs")});
    if (!wixl.waitForFinished(60000) || wixl.exitCode() != 0) {
        ADD_FAILURE() << "wixl failed: " << wixl.readAllStandardError().toStdString();
        return {};
    }
    return output;
}

// Gives the package the package code an install script names as its revision code
// (wixl always makes a new one).
inline bool setPackageCode(const QString& package, const QString& code)
{
    std::unique_ptr<Database> db = Database::open(package, Database::Mode::Direct);
    return db && db->setSummaryText(9, code) && db->commit();
}

// The package's word count (summary property 15) as msitools' own reader shows it
// ("Source: 2 (2)"); none when the reader fails or shows no word count. The reader
// takes no "--": test packages have absolute paths, never read as an option.
inline std::optional<int> packageWordCount(const QString& package)
{
    QProcess msiinfo;
    msiinfo.start(QStringLiteral("msiinfo"), {QStringLiteral("suminfo"), package});
    if (!msiinfo.waitForFinished(60000) || msiinfo.exitCode() != 0)
        return std::nullopt;
    for (const QByteArray& line : msiinfo.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("Source: "))
            continue;
        bool ok = false;
        const int count = line.mid(8).split(' ').value(0).toInt(&ok);
        return ok ? std::optional<int>(count) : std::nullopt;
    }
    return std::nullopt;
}

// A machine root of its own for each test.
class MachineRootFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(work.isValid());
        qputenv("TARN_ROOT", root.path().toUtf8());
    }
    void TearDown() override { qunsetenv("TARN_ROOT"); }

    QTemporaryDir root;
    QTemporaryDir work;
};

} // namespace tarn::installer::testing
