// Process, window and small text helpers that the command groups share, and the
// machine's restart.
#pragma once

#include <QString>

#include <utility>

namespace tarn::setup {

// A running process whose program file name (without folder) equals the name, case
// ignored.
bool IsProcessRunning(const QString& name);

// Walks the X display's top-level windows, the topmost first: a window matches when its
// class (WM_CLASS) holds the class part and its title holds the title part (each when
// given, case-sensitive). Asks up to `limit` matching windows to close and waits for none
// of them; how many were asked (none when both parts are empty or there is no X display).
int CloseTopLevelWindows(const QString& classPart, const QString& titlePart, int limit);

// (before, after) at the first delimiter; without it (text, "").
std::pair<QString, QString> SplitAtDelimiter(const QString& text, const QString& delimiter);

// A new GUID in registry form, "{...}", upper-case.
QString NewGuidString();

// Asks the login manager on the system bus to restart the machine; true when it took
// the request, else false with the reason in `error`.
bool RebootWindows(QString* error);

} // namespace tarn::setup
