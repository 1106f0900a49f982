// The event handlers of the wizard dialogs: they end a waited dialog with Next, Back,
// Cancel or a custom result, write the user's changes into the script variables that
// the controls' Hints name, keep the folder controls in step, follow links of the HTML
// viewer, refresh the progress display, and govern how the window behaves (no closing
// by the user, minimising to the notification area).
#pragma once

#include "setup/dialogs/pool_template.h"

namespace tarn::setup::dialogs {

// Runs the handler of that name for an event of the control.
void RunDialogHandler(const QString& handler, PoolTemplate& form, DialogControl& control, const EventArgs& args);

void SetBrowsedFolder(PoolTemplate& form, const QString& folder);
void SetCustomDirectoryEditText(PoolTemplate& form, const QString& folder, const QString& controlName);
void RefreshPathControls(PoolTemplate& form);
// The folder controls list what is on disk again: the dialog's folder chooser or another
// program may have made or removed folders since they listed them.
void ListFolderControlsAgain(PoolTemplate& form);

void FormShow(PoolTemplate& form);
// True when the dialog may close.
bool FormCloseQuery(PoolTemplate& form);
void FormMinimised(PoolTemplate& form);
void RestoreFromTray(WizardSession& session);
void Timer1Timer(PoolTemplate& form);
void MetaTimerTimer(PoolTemplate& form);

// The folder the user picks; empty when the choice was cancelled. Tests replace it.
using FolderChooser = QString (*)(QWidget* owner);
void SetFolderChooser(FolderChooser chooser);

} // namespace tarn::setup::dialogs
