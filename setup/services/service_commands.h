// The install-script commands on services, processes, shares, access rights,
// scheduled tasks and ODBC. Each group puts its handlers into the command table, which
// already knows their parameter rules.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::setup {

class CommandCall;
class CommandTable;

void AddServiceCommands(CommandTable& table);

// The groups, one file each.
void AddInstallerServiceCommands(CommandTable& table);
void AddProcessAndServiceQueries(CommandTable& table);
void AddShareCommands(CommandTable& table);
void AddAccessControlCommand(CommandTable& table);
void AddScheduledTaskCommands(CommandTable& table);

// Parameter k expanded and, while a translation is active, replaced by its translated
// text (line n of the block's translation) and expanded again.
QString TranslatedParameter(CommandCall& call, int k, int n);

// Runs a system tool found on PATH, with each argument passed on its own (never
// through a shell) and the input on its standard input. The tool's exit code, or -1
// when it could not be started or did not end within a minute (`errors` then says why).
// A run as root runs only a tool that no other account could have changed.
int RunTool(const QString& program, const QStringList& arguments, const QByteArray& input = {},
            QByteArray* output = nullptr, QByteArray* errors = nullptr);

// Why a run as root may not start, or hand to the service manager or the task
// scheduler, which start it later, the program at this native path: another account
// could have changed it or a folder above it (paths::OpenFileToRun()). Empty when it
// may, and always for a run that is not root's.
QString WhyRootMayNotStart(const QString& nativeProgram);

// A name that may go on a system tool's command line: not empty, not beginning with
// "-", at most 200 characters, and only letters, digits, blanks (when allowed) and "_",
// ".", "-", "@", ":".
bool IsSafeSystemName(const QString& name, bool blanksAllowed);

// True for a text with a line feed or carriage return: no argument of a system tool or
// line of its files may hold one.
bool HoldsLineBreak(const QString& text);

// The service manager's unit of a service name: names without a unit suffix are
// services ("TarnAgent" -> "TarnAgent.service").
QString ServiceUnitName(const QString& service);

// True when the computer named is this one: empty, ".", "localhost" or this host's
// name (with or without a leading "\\"). Other computers are out of reach here.
bool IsThisComputer(const QString& computer);

} // namespace tarn::setup
