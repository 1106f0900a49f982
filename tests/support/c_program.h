// Small programs and libraries compiled by the system's C compiler while a test runs:
// real ELF files with the loader names a test needs (a RUNPATH, a loader of its own),
// never kept as binaries in the tree.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace tarn::testing {

inline bool HaveCCompiler()
{
    return !QStandardPaths::findExecutable(QStringLiteral("cc")).isEmpty();
}

// Compiles the C `source` into `output` with the compiler's further arguments
// ("-shared", "-Wl,-rpath,..."). Empty when it was made, else the compiler's words.
inline QString CompileC(const QByteArray& source, const QString& output, const QStringList& arguments)
{
    const QString file = output + QStringLiteral(".c");
    QFile text(file);
    if (!text.open(QIODevice::WriteOnly | QIODevice::Truncate) || text.write(source) != source.size())
        return file + QStringLiteral(": cannot be written");
    text.close();
    QProcess cc;
    cc.setProcessChannelMode(QProcess::MergedChannels);
    cc.start(QStringLiteral("cc"), QStringList{file, QStringLiteral("-o"), output} + arguments);
    const bool made = cc.waitForFinished(-1) && cc.exitStatus() == QProcess::NormalExit && cc.exitCode() == 0;
    const QString said = QString::fromLocal8Bit(cc.readAll());
    QFile::remove(file);
    return made ? QString() : QStringLiteral("cc failed: ") + said;
}

// C code with a function `mark()` that makes the file `mark` when it runs: what a test
// looks for to tell that the code ran.
inline QByteArray MarkingC(const QString& mark)
{
    return "#include <fcntl.h>\n#include <unistd.h>\nstatic void mark(void) { int fd = open(\""
        + QFile::encodeName(mark) + "\", O_WRONLY | O_CREAT, 0644); if (fd >= 0) close(fd); }\n";
}

// A library that leaves `mark` when it is loaded, before any of its caller's code runs,
// and offers plant() to link against.
inline QByteArray PlantedLibraryC(const QString& mark)
{
    return MarkingC(mark) + "__attribute__((constructor)) static void planted(void) { mark(); }\n"
                            "int plant(void) { return 0; }\n";
}

} // namespace tarn::testing
