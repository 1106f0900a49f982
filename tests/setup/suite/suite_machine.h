// Test helper: a fresh machine root and a copy of the suite's setup as the build made it
// in build/dist, with ways to run it, to start the installed programs and to remove the
// suite again through the uninstall registration the setup left behind.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QPoint& point, std::ostream* os)
{
    *os << '(' << point.x() << ", " << point.y() << ')';
}

inline void PrintTo(const QRect& rect, std::ostream* os)
{
    *os << rect.width() << 'x' << rect.height() << " at (" << rect.x() << ", " << rect.y() << ')';
}

namespace tarn::setup::testing {

class SuiteMachine {
public:
    SuiteMachine();
    ~SuiteMachine();

    QString root() const { return m_dir.path() + QStringLiteral("/machine"); }
    QString setupDir() const { return m_dir.path() + QStringLiteral("/setup"); }
    QString setupProgram() const { return setupDir() + QStringLiteral("/setup"); }
    QString path(const QString& name) const { return m_dir.path() + u'/' + name; }

    // The environment programs of this machine run in: its root, no display of their own.
    QProcessEnvironment environment() const;
    // Runs a program to its end; its exit code (-1 when it did not end normally), its
    // output in output().
    int run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& environment = QProcessEnvironment(), int timeoutMs = 180000);
    QString output() const { return m_output; }

    // Every file and link in the machine root, relative to it, but the registry's database.
    QSet<QString> files() const;

    // "UninstallString" of the suite's uninstall registration (machine or user), empty when
    // there is none.
    QString uninstallString() const;
    // Runs the uninstall string as the system's program list would: the program and its
    // arguments split by the Windows rules, then any extra arguments. Its exit code.
    int runUninstallString(const QStringList& extraArguments = {});

private:
    QTemporaryDir m_dir;
    QByteArray m_previousRoot;
    QString m_output;
};

// The installer package's files in the machine root's program folder, application-data
// folder and start menu.
inline const QString SuiteTitle = QStringLiteral("TarnQ750 Suite");

} // namespace tarn::setup::testing
