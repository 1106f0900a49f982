// The desktop's own tools asked about the file types a package exported: the type a
// file gets and the entry that opens it, run with the test's desktop folders; and
// stand-ins for the tools a run starts.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QByteArray>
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

// An environment variable set for the guard's lifetime.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value) : name_(name), before_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~ScopedVariable() { qputenv(name_, before_); }

private:
    const char* name_;
    QByteArray before_;
};

// A stand-in for a desktop tool, first on PATH for the guard's lifetime: the shell
// script `script` under the tool's name.
class StandInTool {
public:
    StandInTool(const QString& folder, const QString& tool, const QByteArray& script)
        : path_("PATH", QFile::encodeName(folder) + ':' + qgetenv("PATH"))
    {
        QDir().mkpath(folder);
        QFile out(QDir(folder).filePath(tool));
        const QByteArray text = "#!/bin/sh\n" + script;
        written_ = out.open(QIODevice::WriteOnly) && out.write(text) == text.size()
                   && out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    bool written() const { return written_; }

private:
    ScopedVariable path_;
    bool written_ = false;
};

} // namespace tarn::installer::testing
