// The entry that starts the setup program again after a restart ("Reboot and Resume"),
// and its removal at the start of every run. The registry's run value is kept for the
// scripts and programs that look for it; what a Linux desktop starts at log-in is the
// XDG autostart entry written beside it, which runs the same command line.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarn::setup {

struct EngineContext;

struct ResumeEntry {
    bool allUsers = false; // local machine, else current user
    QString key;
    QString name;          // the 8 characters of the product code after its brace
    QString data;          // the program (or its self-extractor) and the command-line tail
};

// The registry layer takes key paths without a trailing backslash: with one, the run
// value was never stored.
inline const QString kRunKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");

// The run's arguments for the resumed run: every NAME=value whose name marks a secret
// is left out (its name added to *leftOut), since both entries are readable by others.
QStringList ResumeArguments(const EngineContext& ctx, QStringList* leftOut = nullptr);
ResumeEntry MakeResumeEntry(const EngineContext& ctx);
// The autostart folder of the entry: the user's ($XDG_CONFIG_HOME, else ~/.config) or,
// for all users, the system's (the first of $XDG_CONFIG_DIRS, else /etc/xdg).
QString AutostartFolder(bool allUsers);
// The autostart file of a product's resume entry (the entry's name); empty for a name
// that cannot be part of a file name.
QString AutostartFile(bool allUsers, const QString& entryName);
// The desktop entry that runs the program with its arguments again; nullopt when an
// argument cannot be written into one (a line break).
std::optional<QByteArray> AutostartEntryText(const QString& program, const QStringList& arguments);
// Registry errors are ignored: a failed entry only means no automatic resume.
void RegisterResumeEntry(EngineContext& ctx);
void RemoveResumeEntries(const EngineContext& ctx);

} // namespace tarn::setup
