// The installer-backed service and ODBC commands in-process: they change nothing
// themselves and queue their values for the installer run.
#include "setup/services/service_commands.h"
#include "tests/setup/files/files_run.h"

#include <gtest/gtest.h>

using namespace tarn::setup;
using namespace tarn::setup::testing;

TEST(InstallerBackedServiceCommands, QueueTheirPropertiesInOrder)
{
    CommandRun r;
    AddServiceCommands(r.ctx.commands);
    const QString script = SetVar("D", "C:\\Tarn\\\\")
        + "> Control Service\n@media-id 1A\n| TarnAgent\n| 2\n"
        + "> Install Service\n@media-id 2B\n| 1\n| $D$agent.exe\n| 3\n| TarnAgent\n| Tarn Agent\n| Meters\n| 7\n| 8\n"
          "| 16\n| 2\n| 11\n| 12\n| .\\svc\n| pw\n| Tcpip\n"
        + "> Create ODBC DSN\n@media-id 3C\n| ignored\n"
        + "> Install ODBC Driver\n@media-id 4D\n| 1\n| 2\n| 3\n| $D$odbc\n";
    ASSERT_EQ(r.run(script), ScriptOutcome::Finished);
    // The account's password (P2B_7) is left out: no unit file uses it.
    EXPECT_EQ(r.ctx.installerPropertyQueue,
              (QStringList{"A1A", "FALSE", "A2B", "FALSE", "A3C", "FALSE", "A4D", "FALSE", "A1A", "TRUE", "P1A_1",
                           "TarnAgent", "P1A_2", "2", "A2B", "TRUE", "P2B_1", "C:\\Tarn\\agent.exe", "P2B_2", "TarnAgent",
                           "P2B_3", "Tarn Agent", "P2B_4", "16", "P2B_5", "2", "P2B_6", ".\\svc", "P2B_7", "", "P2B_8",
                           "Tcpip", "P2B_9", "Meters", "A3C", "TRUE", "A4D", "TRUE", "P4D_1", "C:\\Tarn\\odbc"}));
}
