// The entry that starts the setup program again after a restart ("Reboot and Resume"),
// and its removal at the start of every run.
#pragma once

#include <QString>

namespace tarn::setup {

struct EngineContext;

struct ResumeEntry {
    bool allUsers = false; // local machine, else current user
    QString key;
    QString name;          // the 8 characters of the product code after its brace
    QString data;          // the program (or its self-extractor) and the command-line tail
};

inline const QString kRunKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run\\");

ResumeEntry MakeResumeEntry(const EngineContext& ctx);
// Registry errors are ignored: a failed entry only means no automatic resume.
void RegisterResumeEntry(const EngineContext& ctx);
void RemoveResumeEntries(const EngineContext& ctx);

} // namespace tarn::setup
