/*
 * Helpers for the setup shell tests. SetupFolder owns a temporary folder with a setup subfolder
 * and a machine root, and points this process's TARN_ROOT at that root until it is destroyed.
 * build runs the packer to make the setup program, then lays the archive library, resource archive
 * and installer database beside it as the Built options ask. run starts that program as a child
 * process and keeps its merged output for output(). The file helpers read and write whole files
 * and zip archives, and fail the running test on errors.
 */
#include "tests/setup/shell/setup_fixture.h"

#include "platform/paths/paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

namespace tarn::setup::testing {

SetupFolder::SetupFolder()
    : m_previousRoot(qgetenv("TARN_ROOT"))
{
    QDir().mkpath(setupDir());
    QDir().mkpath(machineRoot());
    qputenv("TARN_ROOT", QFile::encodeName(machineRoot()));
}

SetupFolder::~SetupFolder()
{
    // An empty previous value counts as unset, so a variable that was set to an empty string ends
    // up removed.
    if (m_previousRoot.isEmpty())
        qunsetenv("TARN_ROOT");
    else
        qputenv("TARN_ROOT", m_previousRoot);
}

void SetupFolder::build(const QString& description, const Built& built)
{
    const QString descriptionFile = path(QStringLiteral("script.txt"));
    WriteAll(descriptionFile, description.toUtf8());
    QProcess pack;
    // SCRIPTPACK_FILE, VAQSTUB_FILE and VAQ_LIBRARY_FILE are paths given at build time; the packer
    // writes the finished program to program().
    pack.start(QStringLiteral(SCRIPTPACK_FILE),
               {QStringLiteral("--stub"), QStringLiteral(VAQSTUB_FILE), descriptionFile, program()});
    ASSERT_TRUE(pack.waitForFinished(60000));
    // An ASSERT failure here returns from build at once, so nothing else is laid out.
    ASSERT_EQ(pack.exitCode(), 0) << pack.readAllStandardError().toStdString();

    QByteArray library = ReadAll(QStringLiteral(VAQ_LIBRARY_FILE));
    // The language file bytes are added after the library bytes in the same file.
    library += built.languageFile;
    WriteAll(setupDir() + QStringLiteral("/libvaq.so"), library);

    const QString resources = setupDir() + QStringLiteral("/setup.res");
    // brokenResources wins over resources. The 25 bytes repeated 40 times make a 1000-byte file
    // that is no archive.
    if (built.brokenResources)
        WriteAll(resources, QByteArray("this is no archive at all", 25).repeated(40));
    else if (built.resources)
        WriteZip(resources, built.resourceFiles);
    // A given databaseFile wins over the database flag.
    if (!built.databaseFile.isEmpty())
        WriteAll(setupDir() + QStringLiteral("/setup.msi"), ReadAll(built.databaseFile));
    else if (built.database)
        WriteAll(setupDir() + QStringLiteral("/setup.msi"), "installer database stand-in");
}

int SetupFolder::run(const QStringList& arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARN_ROOT"), machineRoot());
    // The offscreen platform lets the program run with no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process.setProcessEnvironment(env);
    // Standard error is merged in, so output() also holds the reasons a silent run prints there.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program(), arguments);
    // These are EXPECT and not ASSERT checks, so the exit code is still returned to the caller
    // after a failed check.
    EXPECT_TRUE(process.waitForFinished(120000));
    m_output = QString::fromLocal8Bit(process.readAll());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << m_output.toStdString();
    return process.exitCode();
}

QString SetupFolder::temporaryFolder() const
{
    return tarn::paths::specialFolder(tarn::paths::SpecialFolder::Temp);
}

QStringList SetupFolder::supportFolders() const
{
    // Support folders are the folders in the temporary folder whose names begin with vaq.
    return QDir(temporaryFolder()).entryList({QStringLiteral("vaq*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

// An empty or missing file gives an empty list without checks. Otherwise the bytes are split at
// LF, and only pieces with no bytes at all are skipped. For example "a\r\n\r\nb\r\n" gives "a", ""
// and "b", because the middle piece still holds its CR.
QStringList ReadCrLfLines(const QString& path)
{
    const QByteArray bytes = ReadAll(path);
    QStringList lines;
    if (bytes.isEmpty())
        return lines;
    EXPECT_TRUE(bytes.endsWith("\r\n")) << path.toStdString();
    for (const QByteArray& line : bytes.split('\n')) {
        if (line.isEmpty())
            continue;
        EXPECT_TRUE(line.endsWith('\r')) << "line without CR: " << line.toStdString();
        lines << QString::fromUtf8(line.endsWith('\r') ? line.chopped(1) : line);
    }
    return lines;
}

void WriteZip(const QString& path, const QMap<QString, QByteArray>& files)
{
    archive* a = archive_write_new();
    archive_write_set_format_zip(a);
    ASSERT_EQ(archive_write_open_filename(a, QFile::encodeName(path).constData()), ARCHIVE_OK);
    // Entries are written in QMap key order, each as a regular file with mode 0644 and its exact
    // size.
    for (auto it = files.begin(); it != files.end(); ++it) {
        archive_entry* e = archive_entry_new();
        archive_entry_set_pathname(e, it.key().toUtf8().constData());
        archive_entry_set_filetype(e, AE_IFREG);
        archive_entry_set_perm(e, 0644);
        archive_entry_set_size(e, it.value().size());
        archive_write_header(a, e);
        archive_write_data(a, it.value().constData(), static_cast<size_t>(it.value().size()));
        archive_entry_free(e);
    }
    archive_write_close(a);
    archive_write_free(a);
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // Truncate replaces any earlier content completely. An ASSERT failure ends only this helper,
    // and the calling test goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(data), data.size());
}

} // namespace tarn::setup::testing
