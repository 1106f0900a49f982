// The desktop's own tools asked about the file types a package exported: the type a
// file gets and the entry that opens it, run with the test's desktop folders.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace tarn::installer::testing {

// What a desktop tool says, run with the test's desktop folders (and a configuration
// folder of its own, so that no default of this machine's user is read).
inline QString desktopTool(const QString& program, const QStringList& arguments, const QString& desktop = QString())
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QTemporaryDir config;
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    if (!desktop.isEmpty())
        environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), desktop);
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    if (!tool.waitForFinished(60000))
        return QStringLiteral("<%1 did not end>").arg(program);
    return QString::fromLocal8Bit(tool.readAllStandardOutput() + tool.readAllStandardError()).trimmed();
}

// The type the desktop gives a file of that extension (through gio, which reads the
// shared-mime-info databases of the test's folders; an empty file would be plain text).
inline QString desktopTypeOf(const QString& folder, const QString& extension)
{
    const QString file = QDir(folder).filePath(QStringLiteral("sample.") + extension);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write("sample") != 6)
        return QStringLiteral("<%1 cannot be written>").arg(file);
    out.close();
    return desktopTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"), file},
                       QStringLiteral("GNOME"));
}

inline QString desktopDefaultFor(const QString& type)
{
    return desktopTool(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), type},
                       QStringLiteral("X-Generic"));
}

} // namespace tarn::installer::testing
