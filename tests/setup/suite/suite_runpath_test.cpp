// What the build ships and what the suite's setup installs finds the libraries of its
// own beside itself ($ORIGIN) and all others in the system's folders: no program or
// library names a folder of the build in its RUNPATH or RPATH. Such a folder may be gone
// or lie under /tmp, where any account could make it and put a library there that the
// loader would take before the system's.
#include "tests/setup/suite/suite_machine.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace tarn::setup::testing;

namespace {

bool isElf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) && f.read(4) == QByteArray("\x7f" "ELF", 4);
}

// The entries of the file's RUNPATH and RPATH, as the dynamic section holds them.
QStringList searchPathsOf(const QString& file)
{
    QProcess readelf;
    readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral("-W"), file});
    if (!readelf.waitForFinished(60000) || readelf.exitCode() != 0) {
        ADD_FAILURE() << "readelf -d " << file.toStdString() << ": " << readelf.readAllStandardError().toStdString();
        return {};
    }
    static const QRegularExpression entry(QStringLiteral("\\((?:RUNPATH|RPATH)\\)\\s+Library r(?:un)?path: \\[([^\\]]*)\\]"));
    QStringList paths;
    for (auto it = entry.globalMatch(QString::fromLocal8Bit(readelf.readAllStandardOutput())); it.hasNext();)
        paths += it.next().captured(1).split(u':');
    return paths;
}

// Only the file's own folder, or one below it, may be searched first.
bool beside(const QString& path)
{
    static const QRegularExpression origin(QStringLiteral("^\\$(?:ORIGIN|\\{ORIGIN\\})(/.*)?$"));
    const QRegularExpressionMatch match = origin.match(path);
    return match.hasMatch() && !match.captured(1).split(u'/').contains(QStringLiteral(".."));
}

// Checks every ELF file below the folder; the names of those checked.
QStringList checkElfFilesBelow(const QString& folder)
{
    QStringList checked;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        if (QFileInfo(file).isSymLink() || !isElf(file))
            continue;
        checked << QFileInfo(file).fileName();
        for (const QString& path : searchPathsOf(file))
            EXPECT_TRUE(beside(path)) << file.toStdString() << " searches " << path.toStdString();
    }
    checked.sort();
    return checked;
}

} // namespace

TEST(SuiteShippedFiles, FindTheirLibrariesBesideThemselvesAndInTheSystemOnly)
{
    EXPECT_EQ(checkElfFilesBelow(QStringLiteral(TARN_SUITE_DIST)), (QStringList{"libvaq.so", "setup"}));

    SuiteMachine m;
    ASSERT_EQ(m.run(m.setupProgram(), {QStringLiteral("/s")}), 0) << m.output().toStdString();
    // The programs and the control library, and the setup's copy kept for the removal.
    EXPECT_EQ(checkElfFilesBelow(m.root()), (QStringList{"Quillon", "TarnQ750", "libCELTA10.so", "libvaq.so", "setup"}));
}
