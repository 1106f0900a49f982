// The setup program's few helpers that reach the desktop: the screen's resolution,
// the folder-browse dialog and a program start that can wait for the program's end.
#pragma once

#include <QString>

class QWidget;

namespace tarn::setup {

// Dots per inch of the primary screen; -1 without a screen.
int GetScreenDpi();

// Shows a folder dialog starting at root (may be empty). A silent run shows nothing
// and answers false. The chosen folder comes back in its Windows form.
bool BrowseForFolder(const QString& title, const QString& root, QString& folder, QWidget* owner, bool silent);

// Starts the file (a program of this machine) with the parameters, which are split as
// a Windows command line, without a shell. A folder, a document or a desktop entry
// (".desktop") is opened by the desktop's opener, xdg-open, with its path alone. With wait, blocks
// until it has ended and returns its exit code (callers wait on a worker thread; an
// opener that fails gives -1); without, 259 (still running). -1 when the file cannot
// be started or opened, with `why` (when given) saying why. A run as root starts no
// program and opens no desktop entry that another account could have changed
// (paths::OpenFileToRun()).
qint32 ShellExecuteAndWait(const QString& file, const QString& parameters, bool show, bool wait,
                           QString* why = nullptr);

inline constexpr qint32 kStillActive = 259;

} // namespace tarn::setup
