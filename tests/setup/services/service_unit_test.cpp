// Unit files and ODBC templates made from what a script gives: what the service
// manager and odbcinst would read differently is refused or escaped.
#include "setup/services/odbc_setup.h"
#include "setup/services/service_unit.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarn::setup;

namespace {

ServiceDefinition agent()
{
    // Each test starts from this valid definition and changes only the fields it checks.
    ServiceDefinition s;
    s.name = "TarnAgent";
    s.program = "/opt/tarn/agent";
    s.displayName = "Tarn Agent";
    return s;
}

} // namespace

TEST(ServiceUnit, ProgramAndTextsAreWrittenLiterally)
{
    ServiceDefinition s = agent();
    // The path holds quotes, a backslash, a percent and a dollar, so every character that needs
    // escaping appears once.
    s.program = "/opt/my \"tarn\"\\dir/100%$HOME";
    s.displayName = "Tarn 100%";
    s.account = ".\\tarnsvc";
    const auto text = ServiceUnitText(s, nullptr);
    ASSERT_TRUE(text);
    // A percent sign is doubled to "%%" in the unit text.
    EXPECT_TRUE(text->contains("Description=Tarn 100%%\n"));
    // Inside the quoted ExecStart, each quote and backslash gets a backslash, each percent is
    // doubled, and "$HOME" is left as written.
    EXPECT_TRUE(text->contains("ExecStart=\"/opt/my \\\"tarn\\\"\\\\dir/100%%$HOME\"\n"));
    // The local prefix ".\" is dropped, so ".\tarnsvc" becomes "User=tarnsvc".
    EXPECT_TRUE(text->contains("User=tarnsvc\n"));
}

TEST(ServiceUnit, WhatTheServiceManagerWouldReadOtherwiseIsRefused)
{
    struct Case {
        const char* what;
        void (*change)(ServiceDefinition&);
    };
    // Each case breaks one field of the otherwise valid definition. A line break in a text, for
    // instance, would start a new directive of the unit.
    const Case cases[] = {
        {"driver", [](ServiceDefinition& s) { s.serviceType = 1; }},
        {"name with blank", [](ServiceDefinition& s) { s.name = "Tarn Agent"; }},
        {"name as option", [](ServiceDefinition& s) { s.name = "--now"; }},
        {"relative program", [](ServiceDefinition& s) { s.program = "agent"; }},
        {"line break", [](ServiceDefinition& s) { s.displayName = "a\nExecStartPre=/bin/evil"; }},
        {"domain account", [](ServiceDefinition& s) { s.account = "CORP\\svc"; }},
        {"dependency", [](ServiceDefinition& s) { s.dependencies = {"a b"}; }},
    };
    for (const Case& c : cases) {
        ServiceDefinition s = agent();
        c.change(s);
        QString why;
        EXPECT_FALSE(ServiceUnitText(s, &why)) << c.what;
        // A refusal must also say why.
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
    ServiceDefinition interactive = agent();
    // A type made of 16 and 256 still gives text, so the refusal of type 1 depends on that value
    // and not on every nonzero type.
    interactive.serviceType = 16 | 256;
    EXPECT_TRUE(ServiceUnitText(interactive, nullptr));
}

// The real service manager reads each unit back: the dependency survives a text that
// ends in a backslash, and the program is found where its path says.
TEST(ServiceUnit, TheServiceManagerReadsTheUnitAsWritten)
{
    const QString analyze = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
    if (analyze.isEmpty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The pid makes the dependency name one that no installed unit has. Verify then reports
    // "<name>.service not found" only if the dependency line was read whole. A trailing backslash
    // left in the display name would instead join that line to the one before.
    const QString missing = QStringLiteral("tarnnosuch%1").arg(QCoreApplication::applicationPid());
    const struct {
        const char* what;
        const char* displayName;
        const char* folder;
    } cases[] = {
        {"display name ending in a backslash", "Tarn Agent\\", "bin"},
        {"display name ending in two backslashes", "Tarn Agent\\\\", "bin"},
        {"display name ending in three backslashes", "Tarn \\Agent\\\\\\", "bin"},
        {"dollar and percent in the program's path", "Tarn Agent", "a$HOME b%n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const QString folder = dir.filePath(QString::fromUtf8(c.folder));
        ASSERT_TRUE(QDir().mkpath(folder));
        ServiceDefinition s = agent();
        // The running number gives each case its own unit name and file.
        s.name = QStringLiteral("TarnAgent%1").arg(++n);
        s.program = folder + QStringLiteral("/agent");
        s.displayName = QString::fromUtf8(c.displayName);
        s.dependencies = {missing};
        {
            QFile program(s.program);
            ASSERT_TRUE(program.open(QIODevice::WriteOnly));
            program.write("#!/bin/sh\n");
        }
        // The program exists and the owner may run it. A "not executable" report can then only
        // come from the path being read differently, for example "$HOME" or "%n" being expanded.
        QFile::setPermissions(s.program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const auto text = ServiceUnitText(s, nullptr);
        ASSERT_TRUE(text) << c.what;
        const QString unit = dir.filePath(s.name + QStringLiteral(".service"));
        {
            QFile file(unit);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(*text);
        }
        QProcess verify;
        verify.setProcessChannelMode(QProcess::MergedChannels);
        verify.start(analyze, {QStringLiteral("verify"), QStringLiteral("--"), unit});
        ASSERT_TRUE(verify.waitForFinished(60000)) << c.what;
        const QString said = QString::fromUtf8(verify.readAll());
        EXPECT_TRUE(said.contains(missing + QStringLiteral(".service not found"))) << c.what << ": " << said.toStdString();
        EXPECT_FALSE(said.contains(QStringLiteral("not executable"))) << c.what << ": " << said.toStdString();
    }
}

TEST(ServiceUnit, AccountsMapToLocalAccounts)
{
    // The empty name and LocalSystem give an empty account, and NetworkService becomes "nobody".
    // The ".\" prefix is stripped, while names with other characters or a domain are refused.
    EXPECT_EQ(LocalServiceAccount(""), QString());
    EXPECT_EQ(LocalServiceAccount("LocalSystem"), QString());
    EXPECT_EQ(LocalServiceAccount("NT AUTHORITY\\NetworkService"), "nobody");
    EXPECT_EQ(LocalServiceAccount(".\\meter_svc"), "meter_svc");
    EXPECT_FALSE(LocalServiceAccount("root;x"));
    EXPECT_FALSE(LocalServiceAccount("CORP\\svc"));
}

TEST(OdbcTemplates, NamesAndValuesThatWouldChangeTheTemplateAreRefused)
{
    OdbcDataSource source{"Tarn Meters", "Tarn Driver (x64)", "Meter data", false, {"Server", "localhost"}};
    EXPECT_EQ(OdbcDataSourceTemplate(source, nullptr),
              QByteArray("[Tarn Meters]\nDriver=Tarn Driver (x64)\nDescription=Meter data\nServer=localhost\n"));
    // Every name here would change how the section line reads: brackets, '=', ';', a leading dash
    // or blank, a line break, or nothing at all.
    for (const char* bad : {"a]b", "[a", "a=b", "a;b", "-n", " lead", "two\nlines", ""}) {
        OdbcDataSource s = source;
        s.name = QString::fromUtf8(bad);
        EXPECT_FALSE(OdbcDataSourceTemplate(s, nullptr)) << bad;
    }
    OdbcDataSource value = source;
    // A line break in a value would start a section "[Other]" of its own.
    value.attributes = {"Server", "host\n[Other]"};
    EXPECT_FALSE(OdbcDataSourceTemplate(value, nullptr));
    OdbcDriver driver{"Tarn Driver", "/opt/tarn/libtarnodbc.so", "", {"Bad=Name", "1"}};
    EXPECT_FALSE(OdbcDriverTemplate(driver, nullptr));
}

// The real odbcinst, in a folder of the test's own: the longest line it reads as one is
// registered and read back whole; one byte more, which it would split into an entry or
// section of its own, is refused before odbcinst sees it.
TEST(OdbcTemplates, ValuesAreRegisteredOnlyWhenOdbcinstReadsThemAsOneLine)
{
    if (QStandardPaths::findExecutable(QStringLiteral("odbcinst")).isEmpty())
        GTEST_SKIP() << "odbcinst is not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray previous = qgetenv("ODBCSYSINI");
    // ODBCSYSINI points odbcinst at the temporary folder, so registering and listing drivers
    // touches only the test's files. The old value is put back at the end.
    qputenv("ODBCSYSINI", QFile::encodeName(dir.path()));
    const QString prefix = QStringLiteral("Extra=");
    const QString tail = QStringLiteral("[Evil]");
    // The longest line (its line end included) and one whose last 6 bytes odbcinst
    // would read as a line of its own, "[Evil]".
    for (const qsizetype lineBytes : {kMaxOdbcLineBytes, kMaxOdbcLineBytes + 1 + qsizetype(tail.size())}) {
        // The text is a run of 'a' followed by "[Evil]", sized so that "Extra=" plus the value
        // plus the line end is exactly lineBytes bytes.
        const QString value = QString(lineBytes - 1 - prefix.size() - tail.size(), u'a') + tail;
        OdbcDriver driver{QStringLiteral("Tarn Driver %1").arg(lineBytes), QStringLiteral("/opt/tarn/libtarnodbc.so"), "",
                          {QStringLiteral("Extra"), value}};
        QString why;
        const int code = InstallOdbcDriver(driver, &why);
        QProcess query;
        query.start(QStringLiteral("odbcinst"), {QStringLiteral("-q"), QStringLiteral("-d")});
        ASSERT_TRUE(query.waitForFinished(60000));
        const QString sections = QString::fromUtf8(query.readAllStandardOutput());
        // Whether the driver is accepted or refused, no section "[Evil]" may appear.
        EXPECT_FALSE(sections.contains(QStringLiteral("[Evil]"))) << lineBytes;
        if (lineBytes <= kMaxOdbcLineBytes) {
            EXPECT_EQ(code, 0) << why.toStdString();
            EXPECT_TRUE(sections.contains(driver.name)) << sections.toStdString();
        } else {
            // Too long a line is refused with code -2 and a reason, and the driver is then not
            // listed at all.
            EXPECT_EQ(code, -2);
            EXPECT_FALSE(why.isEmpty());
            EXPECT_FALSE(sections.contains(driver.name)) << sections.toStdString();
        }
    }
    qputenv("ODBCSYSINI", previous);
}
