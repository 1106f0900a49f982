// The package edits of a run taken through a payload-free copy: the package that
// reaches the installer holds what the database library would have written into it,
// its cabinet untouched, and the old package stays readable until the switch.
#include "platform/installer/installer.h"
#include "platform/installer/msi_database.h"
#include "setup/installer/database_edits.h"
#include "setup/installer/package_edit_copy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tarn::setup {
namespace {

using tarn::installer::Database;
using tarn::installer::Record;

// A package whose one file is `bytes` of noise: its cabinet is a payload stream, and
// with several megabytes the allocation table needs an index beyond the header's.
QString noisePackage(const QString& folder, qsizetype bytes)
{
    QByteArray noise(bytes, Qt::Uninitialized);
    QRandomGenerator generator(45);
    generator.fillRange(reinterpret_cast<quint32*>(noise.data()), noise.size() / 4);
    QFile data(QDir(folder).filePath(QStringLiteral("noise.bin")));
    QFile wxs(QDir(folder).filePath(QStringLiteral("noise.wxs")));
    if (!data.open(QIODevice::WriteOnly) || data.write(noise) != noise.size() || !wxs.open(QIODevice::WriteOnly))
        return {};
    data.close();
    wxs.write(R"(<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
  <Product Id="{45E0C0DE-0000-4000-8000-000000000045}" Name="Noise" Language="1033" Version="1.0.0"
           Manufacturer="Test" UpgradeCode="{45E0C0DE-0000-4000-8000-000000000046}">
    <Package InstallerVersion="200" Compressed="yes"/>
    <Media Id="1" Cabinet="noise.cab" EmbedCab="yes"/>
    <Directory Id="TARGETDIR" Name="SourceDir">
      <Directory Id="ProgramFilesFolder">
        <Directory Id="INSTALLDIR" Name="Noise">
          <Component Id="Noise" Guid="{45E0C0DE-0000-4000-8000-000000000047}">
            <File Id="NoiseBin" Name="noise.bin" Source="noise.bin" KeyPath="yes"/>
          </Component>
        </Directory>
      </Directory>
    </Directory>
    <Feature Id="Main" Level="1"><ComponentRef Id="Noise"/></Feature>
  </Product>
</Wix>
)");
    wxs.close();
    const QString package = QDir(folder).filePath(QStringLiteral("noise.msi"));
    QProcess wixl;
    wixl.setWorkingDirectory(folder);
    wixl.start(QStringLiteral("wixl"), {QStringLiteral("-o"), package, wxs.fileName()});
    if (!wixl.waitForFinished(120000) || wixl.exitCode() != 0) {
        ADD_FAILURE() << "wixl failed: " << wixl.readAllStandardError().toStdString();
        return {};
    }
    return package;
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The installer takes the package and installs its file byte for byte.
void expectInstallsTheNoise(const QString& package, const QTemporaryDir& work)
{
    QTemporaryDir root;
    qputenv("TARN_ROOT", root.path().toUtf8());
    tarn::installer::Installer installer;
    EXPECT_EQ(installer.installProduct(package, {}), tarn::installer::result::Success);
    EXPECT_TRUE(contents(root.filePath(QStringLiteral("drive_c/Program Files/Noise/noise.bin")))
                == contents(work.filePath(QStringLiteral("noise.bin"))));
    qunsetenv("TARN_ROOT");
}

// Every table's rows, every stream's bytes and the summary fields the edits touch.
QStringList everything(const QString& package)
{
    QStringList out;
    std::unique_ptr<Database> db = Database::open(package, Database::Mode::ReadOnly);
    if (!db)
        return {QStringLiteral("<unreadable>")};
    for (const int field : {7, 9})
        out << QStringLiteral("summary %1: %2").arg(field).arg(db->summaryText(field).value_or(QString()));
    // The word count (field 15) as msiinfo reads it.
    QProcess msiinfo;
    msiinfo.start(QStringLiteral("msiinfo"), {QStringLiteral("suminfo"), package});
    if (!msiinfo.waitForFinished(60000) || msiinfo.exitCode() != 0)
        return {QStringLiteral("<no summary>")};
    for (const QByteArray& line : msiinfo.readAllStandardOutput().split('\n'))
        if (line.startsWith("Source: "))
            out << QStringLiteral("summary 15: ") + QString::fromUtf8(line);
    for (const Record& table : db->select(QStringLiteral("SELECT `Name` FROM `_Tables`"))) {
        if (table.text(1) == QLatin1String("_Streams"))
            continue;
        for (const Record& row : db->select(QStringLiteral("SELECT * FROM `%1`").arg(table.text(1)))) {
            QStringList fields;
            for (int f = 1; f <= row.fieldCount(); ++f)
                fields << row.text(f);
            out << table.text(1) + QLatin1Char(':') + fields.join(QLatin1Char('|'));
        }
    }
    auto view = db->openView(QStringLiteral("SELECT `Name`, `Data` FROM `_Streams`"));
    if (view && view->execute())
        while (const auto row = view->fetch())
            out << QStringLiteral("stream %1: %2 bytes, %3")
                       .arg(row->text(1))
                       .arg(view->fetchedStream(2).value_or(QByteArray()).size())
                       .arg(qHash(view->fetchedStream(2).value_or(QByteArray())));
    out.sort();
    return out;
}

void runEdits(const QString& path)
{
    QStringList queue{QStringLiteral("NOTE"), QStringLiteral("it's$NEWLINE$second"), QStringLiteral("LONGVALUE"),
                      QString(6000, QLatin1Char('x')), QStringLiteral("ProductLanguage"), QStringLiteral("1031")};
    NewInstanceState instance;
    EditPackageForRun(path, &queue, instance, QStringLiteral("x64"));
}

TEST(PackageEditCopy, ThePackageHoldsWhatTheLibraryWouldWriteAndInstalls)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString original = noisePackage(work.path(), 8 << 20);
    ASSERT_FALSE(original.isEmpty());
    const QString throughCopy = work.filePath(QStringLiteral("copy.msi"));
    const QString inPlace = work.filePath(QStringLiteral("in_place.msi"));
    ASSERT_TRUE(QFile::copy(original, throughCopy));
    ASSERT_TRUE(QFile::copy(original, inPlace));
    const QByteArray before = contents(original);

    QString note;
    QStringList editedPaths;
    EditPackageThroughCopy(
        throughCopy, [&](const QString& path) {
            editedPaths << path;
            runEdits(path);
        }, &note);
    EXPECT_TRUE(note.isEmpty()) << note.toStdString();
    ASSERT_EQ(editedPaths.size(), 1);
    EXPECT_NE(editedPaths.front(), throughCopy); // the edits ran on the copy
    runEdits(inPlace);

    const QStringList expected = everything(inPlace);
    EXPECT_TRUE(expected.contains(QStringLiteral("Property:NOTE|it$QUOTE$s\r\nsecond")));
    EXPECT_EQ(everything(throughCopy), expected);
    // A second round of edits on the changed package.
    EditPackageThroughCopy(throughCopy, runEdits, &note);
    EXPECT_TRUE(note.isEmpty()) << note.toStdString();
    runEdits(inPlace);
    EXPECT_EQ(everything(throughCopy), everything(inPlace));

    // Only the first sector changed in what the file held: the new tables came after it.
    const QByteArray after = contents(throughCopy);
    ASSERT_GT(after.size(), before.size());
    EXPECT_TRUE(after.mid(512, before.size() - 512) == before.mid(512));

    expectInstallsTheNoise(throughCopy, work);
}

// Round after round the changed streams and the moved table sectors go to the end of
// the package: the table grows past its old sectors and its index, its sectors lie
// scattered, and the cabinet stays readable where it always was.
TEST(PackageEditCopy, RoundsOfEditsGrowTheTableAndKeepThePayload)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString package = noisePackage(work.path(), 8 << 20);
    ASSERT_FALSE(package.isEmpty());
    const qint64 sizeBefore = QFileInfo(package).size();
    QString value;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        // A value of its own each round: the string streams change and pass 4 KiB.
        value = QString(5000 + 97 * round, QLatin1Char('a' + round));
        QString note;
        EditPackageThroughCopy(
            package, [&](const QString& path) {
                QStringList queue{QStringLiteral("ROUND"), value};
                NewInstanceState instance;
                EditPackageForRun(path, &queue, instance, QStringLiteral("x64"));
            }, &note);
        ASSERT_TRUE(note.isEmpty()) << note.toStdString();
    }
    // Twelve rounds appended more than one table sector covers (128 sectors).
    EXPECT_GT(QFileInfo(package).size() - sizeBefore, 2 * 128 * 512);

    std::unique_ptr<Database> db = Database::open(package, Database::Mode::ReadOnly);
    ASSERT_TRUE(db);
    const QVector<Record> rows = db->select(QStringLiteral("SELECT `Value` FROM `Property` WHERE `Property` = 'ROUND'"));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].text(1), value);
    db.reset();
    expectInstallsTheNoise(package, work);
}

TEST(PackageEditCopy, AFileThatIsNoPackageIsLeftToTheLibraryWithTheReason)
{
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"text.msi", QByteArray("not a package\n")},
        {"header_only.msi", QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(504, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = work.filePath(QString::fromLatin1(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        QString note;
        QStringList editedPaths;
        EditPackageThroughCopy(path, [&](const QString& p) { editedPaths << p; }, &note);
        EXPECT_EQ(editedPaths, QStringList{path});
        EXPECT_TRUE(note.contains(path)) << note.toStdString();
        EXPECT_EQ(contents(path), c.bytes);
    }
}

} // namespace
} // namespace tarn::setup
