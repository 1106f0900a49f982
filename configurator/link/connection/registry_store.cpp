/*
 * Reads and writes the configurator's registry values through clsRegistry under the current user.
 * loadText turns anything absent or not a string into the "ERROR" marker, and each Load function
 * that sees the marker writes the default back with saveText before returning it. LoadCommSetting
 * also checks port texts for a number from 1 to 255 and replaces bad ones with "COM1";
 * LoadPortSettings splits a settings text into the four ConnectionState fields.
 */
#include "configurator/link/connection/registry_store.h"

#include "configurator/link/common/cls_registry.h"
#include "configurator/link/connection/connection_state.h"

#include <cmath>

namespace tarn::link {
namespace {

const QString CurrentUser = QStringLiteral("HKEY_CURRENT_USER");
// This is the marker for a missing value; a stored text that is literally "ERROR" is read as
// missing too.
const QString Missing = QStringLiteral("ERROR");
const QString DefaultPort = QStringLiteral("COM1");
const QString PortValueName = QStringLiteral("ComPort");
const QString SettingsValueName = QStringLiteral("Baud, Parity, Data, Stop bits");

QString keyOf(const QString& subKey)
{
    // Sub keys start with a backslash, so plain concatenation gives the full key path.
    return RegistryBaseKey + subKey;
}

QString loadText(const QString& subKey, const QString& name)
{
    const QVariant value = clsRegistry().LoadValue(keyOf(subKey), name, Missing, CurrentUser);
    // A value of another kind than text is as good as missing here.
    if (value.typeId() != QMetaType::QString)
        return Missing;
    return value.toString();
}

void saveText(const QString& subKey, const QString& name, const QString& text)
{
    // Nothing to tell the user here: the next load finds the default again.
    clsRegistry().SaveValue(keyOf(subKey), name, text, CurrentUser, true);
}

QString deviceKey(int device)
{
    return QStringLiteral("\\Dev COM%1").arg(device);
}

// The number behind "COM", or nothing when the rest is no plain whole number.
std::optional<int> portNumberOf(const QString& text)
{
    // mid(3) drops "COM". More than nine characters are refused so toInt cannot overflow, and only
    // ASCII digits pass because QChar::isDigit also accepts digits of other scripts; "COM 12"
    // gives 12.
    const QString rest = text.mid(3).trimmed();
    if (rest.isEmpty() || rest.size() > 9)
        return std::nullopt;
    for (QChar c : rest) {
        if (!c.isDigit() || c.unicode() > 0x7f)
            return std::nullopt;
    }
    return rest.toInt();
}

int positionOf(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Rejects text that is no number, is infinite or NaN, or has a magnitude above 1e9, so the
    // rounded value fits an int; "12.6" gives 13.
    if (!ok || !std::isfinite(value) || std::fabs(value) > 1e9)
        return 0;
    return int(std::lround(value));
}

} // namespace

void SaveScreenPosition(const WindowGeometry& window)
{
    const MainWindowServices::WindowPlacement placement = window.Placement();
    // State 1 is treated as minimized.
    const bool minimized = placement.state == 1;
    saveText(QStringLiteral("\\ScreenPosition"), QStringLiteral("Top"),
             QString::number(minimized ? 0 : placement.top));
    saveText(QStringLiteral("\\ScreenPosition"), QStringLiteral("Left"),
             QString::number(minimized ? 0 : placement.left));
}

void LoadScreenPosition(WindowGeometry& window)
{
    const clsRegistry registry;
    const QString key = keyOf(QStringLiteral("\\ScreenPosition"));
    // The "0" defaults make a missing edge load as 0.
    const QVariant top = registry.LoadValue(key, QStringLiteral("Top"), QStringLiteral("0"), CurrentUser);
    const QVariant left = registry.LoadValue(key, QStringLiteral("Left"), QStringLiteral("0"), CurrentUser);
    window.SetPosition(positionOf(top.toString()), positionOf(left.toString()));
}

void SaveCommSetting(const QString& text)
{
    const QString upper = text.toUpper();
    // The comma decides the value name: "com3" is stored as "COM3" under ComPort, and "9600,n,8,1"
    // is stored as "9600,N,8,1" under the settings name.
    const QString& name = upper.contains(QLatin1Char(',')) ? SettingsValueName : PortValueName;
    saveText(QStringLiteral("\\CommSettings"), name, upper);
}

QString LoadCommSetting(CommSettingKind kind)
{
    const QString subKey = QStringLiteral("\\CommSettings");
    const QString& name = kind == CommSettingKind::Port ? PortValueName : SettingsValueName;
    const QString text = loadText(subKey, name);
    if (text == Missing) {
        const QString& fallback = kind == CommSettingKind::Port ? DefaultPort : DefaultPortSettingsText;
        saveText(subKey, name, fallback);
        return fallback;
    }
    if (text.startsWith(QLatin1String("COM"))) {
        const std::optional<int> n = portNumberOf(text);
        if (n && *n >= 1 && *n <= 255)
            return text;
        saveText(subKey, name, DefaultPort);
        return DefaultPort;
    }
    // Any text with a comma is accepted as a settings text and written back unchanged.
    if (text.contains(QLatin1Char(','))) {
        saveText(subKey, name, text);
        return text;
    }
    saveText(subKey, name, DefaultPort);
    return DefaultPort;
}

void SaveDeviceCommSetting(int device, const QString& text)
{
    saveText(deviceKey(device), QStringLiteral("CommSettings"), text);
}

QString LoadDeviceCommSetting(int device, const QString& defaultText)
{
    const QString text = loadText(deviceKey(device), QStringLiteral("CommSettings"));
    if (text != Missing)
        return text;
    saveText(deviceKey(device), QStringLiteral("CommSettings"), defaultText);
    return defaultText;
}

QString LoadDevCommPort()
{
    const QString text = loadText(QStringLiteral("\\Device"), QStringLiteral("DevCommPort"));
    if (text != Missing)
        return text;
    saveText(QStringLiteral("\\Device"), QStringLiteral("DevCommPort"), QStringLiteral("0"));
    return QStringLiteral("0");
}

void LoadPortSettings(ConnectionState& state, std::optional<int> device)
{
    // The defaults are set first, so a short text such as "9600,E" leaves data bits at 8 and stop
    // bits at 1.
    state.PortBaud = QStringLiteral("4800");
    state.PortParity = QStringLiteral("N");
    state.PortDataBits = QStringLiteral("8");
    state.PortStopBits = QStringLiteral("1");
    const QString text = device ? LoadDeviceCommSetting(*device, DefaultPortSettingsText)
                                : LoadCommSetting(CommSettingKind::Settings);
    // Split from the left; the last part takes everything behind the third comma.
    const QStringList parts = text.split(QLatin1Char(','));
    QString* targets[] = {&state.PortBaud, &state.PortParity, &state.PortDataBits};
    for (int i = 0; i < 3 && i < parts.size(); ++i)
        *targets[i] = parts[i];
    // A text with extra commas, such as "9600,N,8,1,x", gives stop bits "1,x".
    if (parts.size() >= 4)
        state.PortStopBits = parts.mid(3).join(QLatin1Char(','));
}

} // namespace tarn::link
