// The programs opening a desktop entry starts are read from the entry as the desktop
// reads it: Exec's program, found in PATH when bare, the program env starts after its
// variables, TryExec's program. An entry that does not show its program is refused.
#include "platform/process/desktop_entry_programs.h"
#include "platform/process/desktop_exec.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace {

using tarn::process::ProgramsDesktopEntryStarts;

class PathSetTo {
public:
    explicit PathSetTo(const QString& path) : m_old(qgetenv("PATH")) { qputenv("PATH", QFile::encodeName(path)); }
    ~PathSetTo() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

TEST(DesktopEntryPrograms, NamesEachProgramOpeningTheEntryStarts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bin = dir.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(bin));
    for (const QString& name : {QStringLiteral("env"), QStringLiteral("tool")}) {
        QFile program(bin + QLatin1Char('/') + name);
        ASSERT_TRUE(program.open(QIODevice::WriteOnly));
        program.close();
        ASSERT_TRUE(program.setPermissions(QFile::ReadOwner | QFile::ExeOwner));
    }
    const PathSetTo path(bin);
    const QString env = bin + QStringLiteral("/env");
    const QString tool = bin + QStringLiteral("/tool");
    const QString spaced = QStringLiteral("/opt/my \"tools\"/run");

    struct Case {
        QString entry;
        std::optional<QStringList> programs; // nullopt: refused
        QStringList environment = {};        // what env sets for them
    };
    const QString head = QStringLiteral("# made by hand\n[Desktop Entry]\nType=Application\nName=x\n");
    const Case cases[] = {
        {head + "Exec=/bin/true --flag %U\n", QStringList{"/bin/true"}},
        {head + "Exec=tool\n", QStringList{tool}},
        {head + "  Exec =  " + tarn::process::DesktopExecValue(spaced, {"%f"}, 0) + "\n", QStringList{spaced}},
        {head + "Exec=" + tarn::process::DesktopExecValueInRoot("/r oot", spaced, {"a"}) + "\n",
         QStringList{env, spaced}, {"TARN_ROOT=/r oot"}},
        {head + "Exec=env A=1 B=2 tool\n", QStringList{env, tool}, {"A=1", "B=2"}},
        {head + "Exec=env -- LD_PRELOAD=/x.so tool\n", QStringList{env, tool}, {"LD_PRELOAD=/x.so"}},
        {head + "Exec=/bin/sh\n", QStringList{"/bin/sh"}}, // a shell given nothing to run
        {head + "Exec=/bin/true\nTryExec=tool\n", QStringList{"/bin/true", tool}},
        {"[Desktop Entry]\nType=Link\nURL=https://example.org/\n", QStringList{}},
        {head + "[Desktop Action more]\nExec=/elsewhere/tool\n", QStringList{}},
        {"[Other]\nExec=/elsewhere/tool\n[Desktop Entry]\nExec=/bin/true\n", QStringList{"/bin/true"}},
        {QString(), QStringList{}},
        {head + "Exec=/bin/true\nExec=/elsewhere/tool\n", std::nullopt}, // which one the desktop takes is its own
        {head + "Exec=/bin/true\n[Desktop Entry]\nExec=tool\n", std::nullopt}, // the group twice
        {head + "Exec=%f\n", std::nullopt}, // the program is the opened file
        {head + "Exec=\n", std::nullopt}, // no program
        {head + "Exec=bin/tool\n", std::nullopt}, // relative to where the opener runs
        {head + "Exec=no-such-program-here\n", std::nullopt}, // not in PATH
        {head + "Exec=\"/bin/true\n", std::nullopt}, // an open quote
        {head + "Exec=env -S \"/elsewhere/tool a\"\n", std::nullopt}, // an option of env
        {head + "Exec=env PATH=/elsewhere tool\n", std::nullopt}, // looked up in the entry's PATH
        {head + "Exec=env A=1 %f\n", std::nullopt}, // env's program is the opened file
        {head + "Exec=env LD_PRELOAD=%f tool\n", std::nullopt}, // a variable filled in when opened
        // A shell runs a command line, or a script, that no check of files can judge.
        {head + "Exec=sh -c \"tool --now\"\n", std::nullopt},
        {head + "Exec=/bin/bash -lc tool\n", std::nullopt},
        {head + "Exec=env A=1 /bin/dash /elsewhere/script\n", std::nullopt},
        {head + "Exec=/bin/true\nTryExec=no-such-program-here\n", std::nullopt},
        {head + "Exec=/bin/true\nTryExec=a\\q\n", std::nullopt},
        {head + "not a key\n", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString file = dir.filePath(QStringLiteral("entry.desktop"));
        QFile entry(file);
        ASSERT_TRUE(entry.open(QIODevice::WriteOnly | QIODevice::Truncate));
        entry.write(c.entry.toUtf8());
        entry.close();
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        QString why;
        QStringList environment;
        const std::optional<QStringList> programs = ProgramsDesktopEntryStarts(fd, &why, &environment);
        ::close(fd);
        EXPECT_EQ(programs, c.programs) << c.entry.toStdString() << "\n" << why.toStdString();
        if (programs) {
            EXPECT_EQ(environment, c.environment) << c.entry.toStdString();
        }
        if (!c.programs) {
            EXPECT_FALSE(why.isEmpty()) << c.entry.toStdString();
        }
    }
}

} // namespace
