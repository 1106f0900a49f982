// The configurator's own values in the registry: the main window's position and the
// serial port choices of the PC and of the regulator's three ports, all under
// HKEY_CURRENT_USER\Software\Tallis\TarnQ750. A missing or unusable value is replaced
// by its default, which is stored at once, so the next reader finds it.
#pragma once

#include "configurator/link/main_window_services.h"

#include <QString>

#include <optional>

namespace tarn::link {

struct ConnectionState;

inline const QString RegistryBaseKey = QStringLiteral("Software\\Tallis\\TarnQ750");
inline const QString DefaultPortSettingsText = QStringLiteral("4800,N,8,1");

// The main window's edges (twips) and state; the main window implements it, tests fake it.
class WindowGeometry {
public:
    virtual ~WindowGeometry() = default;
    virtual MainWindowServices::WindowPlacement Placement() const = 0;
    virtual void SetPosition(int top, int left) = 0;
};

// Stores the window's top and left edges; a minimized window is stored as 0, 0 so
// that the next start does not open it off screen.
void SaveScreenPosition(const WindowGeometry& window);
// Moves the window to the stored edges (0 for a value that is missing or no number).
void LoadScreenPosition(WindowGeometry& window);

// Stores a PC port text ("COM3") or a PC settings text ("9600,N,8,1"), upper-cased:
// a text with a comma is a settings text.
void SaveCommSetting(const QString& text);

enum class CommSettingKind { Port, Settings };
// The PC's port text ("COM" and 1 to 255) or settings text. A missing value gets its
// default ("COM1", "4800,N,8,1"); a port text outside 1 to 255, or a text that is
// neither a port nor holds a comma, becomes "COM1". Both are stored then.
QString LoadCommSetting(CommSettingKind kind = CommSettingKind::Port);

// The settings text of regulator port `device` (0 to 2).
void SaveDeviceCommSetting(int device, const QString& text);
// When missing, defaultText is stored and returned.
QString LoadDeviceCommSetting(int device, const QString& defaultText);

// The regulator port the port settings dialog preselects; "0" (stored) when missing.
QString LoadDevCommPort();

// Fills PortBaud, PortParity, PortDataBits and PortStopBits from the PC's settings text
// (no device) or from the device's ("4800,N,8,1" when missing). Parts the text does not
// have keep their defaults.
void LoadPortSettings(ConnectionState& state, std::optional<int> device = std::nullopt);

} // namespace tarn::link
