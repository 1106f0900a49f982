#pragma once
// The loader's own settings under HKEY_CURRENT_USER\Software\Quillon. Missing or
// malformed port values are repaired at once and written back, so the store
// always holds something the port dialog can show.
#include "loader/upgrade_file.h"

#include <QPointF>
#include <QString>

namespace tarn::loader {

inline const QString kSettingsRoot = QStringLiteral("HKEY_CURRENT_USER");
inline const QString kSettingsKey = QStringLiteral("Software\\Quillon");
inline const QString kDefaultPort = QStringLiteral("COM1");
inline const QString kDefaultPortSettings = QStringLiteral("4800,N,8,1");

// The port name ("COM" and 1..255).
QString LoadCommSetting();
// The settings text ("baud,P,d,s"); the marker only selects this form.
QString LoadCommSetting(const QString& marker);
// A text with "," is a settings text, anything else a port name.
void SaveCommSetting(const QString& text);

// "HexFile" or "UpgradeFile": the folder of the last file of that kind.
QString LoadPathType(const QString& kind);
void SavePathType(const QString& kind, const QString& folder);

// The main window's remembered top left, in twips (x = Left, y = Top).
QPointF LoadScreenPosition();

// The port number of a port name such as "COM3"; 0 when it is not one.
int portNumberOf(const QString& portName);

// Keys and step of the upgrade-file scrambler; built-in values unless set.
ScramblerKeys LoadScramblerKeys();

} // namespace tarn::loader
