// A setup folder as a product ships one, for benchmarks that time the setup program
// as a whole process: the program with the script description packed behind it, its
// archive library, an empty resource archive, and an installer package (a stand-in
// text unless the benchmark puts a real one there).
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>

namespace tarn::bench {

struct SetupTools {
    QString stub;    // vaqstub
    QString library; // libvaq.so
    QString packer;  // scriptpack
};

// The tools of this build (their paths come from the build system).
inline SetupTools BuiltSetupTools()
{
    return {QStringLiteral(VAQSTUB_FILE), QStringLiteral(VAQ_LIBRARY_FILE), QStringLiteral(SCRIPTPACK_FILE)};
}

inline bool BuildPackedSetup(const QString& folder, const QString& description, const SetupTools& tools)
{
    QDir().mkpath(folder);
    const QString descriptionFile = QDir(folder).filePath(QStringLiteral("script.txt"));
    QFile script(descriptionFile);
    if (!script.open(QIODevice::WriteOnly) || script.write(description.toUtf8()) < 0)
        return false;
    script.close();
    QProcess pack;
    pack.start(tools.packer,
               {QStringLiteral("--stub"), tools.stub, descriptionFile, QDir(folder).filePath(QStringLiteral("setup"))});
    if (!pack.waitForFinished(600000) || pack.exitCode() != 0)
        return false;
    const QString library = QDir(folder).filePath(QStringLiteral("libvaq.so"));
    QFile::remove(library);
    if (!QFile::copy(tools.library, library))
        return false;
    // An empty zip archive: its end record alone.
    QFile resources(QDir(folder).filePath(QStringLiteral("setup.res")));
    if (!resources.open(QIODevice::WriteOnly)
        || resources.write(QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0')) != 22)
        return false;
    QFile package(QDir(folder).filePath(QStringLiteral("setup.msi")));
    return package.exists()
        || (package.open(QIODevice::WriteOnly) && package.write("installer database stand-in") > 0);
}

} // namespace tarn::bench
