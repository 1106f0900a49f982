// The folder controls of a dialog (directory list, file list, drive combo and the
// shell tree, list and combo): they hold a Windows-style folder, as the script writes
// paths, and show the machine's real folder behind it.
#pragma once

#include "setup/dialogs/dialog_control.h"

namespace tarn::setup::dialogs {

bool IsFolderControl(ControlClass cls);
// True when the Windows path names an existing folder / file of the machine.
bool WindowsFolderExists(const QString& windowsPath);
bool WindowsFileExists(const QString& windowsPath);
// The parent of a Windows path: trailing backslash removed, folder part taken,
// trailing backslash added.
QString ParentFolder(const QString& windowsPath);
// The path itself when it is an existing folder, else its nearest existing ancestor;
// empty when none exists.
QString DeepestExistingFolder(const QString& windowsPath);

// Shows a folder in the control (a file list lists its files; a drive combo selects
// the folder's drive letter).
void ShowFolder(DialogControl& control, const QString& windowsFolder);
void SelectFile(DialogControl& control, const QString& windowsFile);
// Lists what the control shows again from the disk, keeping what stays as it was
// (expanded, selected).
void ListAgain(DialogControl& control);
// The path the user selected in a shell tree/list/directory list; empty when none.
QString SelectedPath(const DialogControl& control);

} // namespace tarn::setup::dialogs
