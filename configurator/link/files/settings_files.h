// The File Open and File Save commands for ".tarn" settings files: the file dialogs,
// the whole-file check, the offer to send an opened file to the regulator with the
// EEPROM question, and the refresh of the current screen.
#pragma once

#include "configurator/link/transfer/transfer_context.h"

#include <QByteArray>
#include <QString>

namespace tarn::link {

struct SettingsFileState {
    // Set by an accepted file, cleared by a refused one.
    bool SettingsFileLoaded = false;
};

struct FilesContext {
    TransferContext& transfer;
    SettingsFileState& files;
};

// Writes the model into `path`, whole or not at all. A failure is shown to the user and
// gives false.
bool WriteSettingsFile(FilesContext& c, const QString& path);

// Checks the file's bytes and, when they pass, puts them into the model. A refused file
// is explained to the user and leaves the model as it was. Sets SettingsFileLoaded.
void ReadSettingsFile(FilesContext& c, const QByteArray& bytes);

// File > Open and the toolbar's Open button.
void OpenSettingsFile(FilesContext& c);
// File > Save and the toolbar's Save button. True when a file was written.
bool SaveSettingsFile(FilesContext& c);

} // namespace tarn::link
