// Unit files and ODBC templates made from what a script gives: what the service
// manager and odbcinst would read differently is refused or escaped.
#include "setup/services/odbc_setup.h"
#include "setup/services/service_unit.h"

#include <gtest/gtest.h>

using namespace tarn::setup;

namespace {

ServiceDefinition agent()
{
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
    s.program = "/opt/my \"tarn\"\\dir/100%$HOME";
    s.displayName = "Tarn 100%";
    s.account = ".\\tarnsvc";
    const auto text = ServiceUnitText(s, nullptr);
    ASSERT_TRUE(text);
    EXPECT_TRUE(text->contains("Description=Tarn 100%%\n"));
    EXPECT_TRUE(text->contains("ExecStart=\"/opt/my \\\"tarn\\\"\\\\dir/100%%$$HOME\"\n"));
    EXPECT_TRUE(text->contains("User=tarnsvc\n"));
}

TEST(ServiceUnit, WhatTheServiceManagerWouldReadOtherwiseIsRefused)
{
    struct Case {
        const char* what;
        void (*change)(ServiceDefinition&);
    };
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
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
    ServiceDefinition interactive = agent();
    interactive.serviceType = 16 | 256;
    EXPECT_TRUE(ServiceUnitText(interactive, nullptr));
}

TEST(ServiceUnit, AccountsMapToLocalAccounts)
{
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
    for (const char* bad : {"a]b", "[a", "a=b", "a;b", "-n", " lead", "two\nlines", ""}) {
        OdbcDataSource s = source;
        s.name = QString::fromUtf8(bad);
        EXPECT_FALSE(OdbcDataSourceTemplate(s, nullptr)) << bad;
    }
    OdbcDataSource value = source;
    value.attributes = {"Server", "host\n[Other]"};
    EXPECT_FALSE(OdbcDataSourceTemplate(value, nullptr));
    OdbcDriver driver{"Tarn Driver", "/opt/tarn/libtarnodbc.so", "", {"Bad=Name", "1"}};
    EXPECT_FALSE(OdbcDriverTemplate(driver, nullptr));
}
