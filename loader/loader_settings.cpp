/*
 * Reads and writes the loader's values in the shared registry store under kSettingsKey, one subkey
 * per group, through three local helpers. The port name and the settings text are checked on
 * loading; one that is absent or malformed is replaced by its default, written back and then
 * returned. Path folders, window position and scrambler keys are only read, each with a fallback.
 */
#include "loader/loader_settings.h"

#include "configurator/link/common/cls_registry.h"
#include "platform/serial/port_settings.h"

#include <QRegularExpression>

namespace tarn::loader {
namespace {

using tarn::link::clsRegistry;

const QString kCommSettings = QStringLiteral("\\CommSettings");
const QString kPortValue = QStringLiteral("ComPort");
const QString kSettingsValue = QStringLiteral("Baud, Parity, Data, Stop bits");
// Fallback that marks a value as absent; a stored value equal to it is treated as absent too.
const QString kMissing = QStringLiteral("ERROR");

QString load(const QString& subKey, const QString& name, const QString& fallback)
{
    return clsRegistry().LoadValue(kSettingsKey + subKey, name, fallback, kSettingsRoot).toString();
}

void save(const QString& subKey, const QString& name, const QString& text)
{
    clsRegistry().SaveValue(kSettingsKey + subKey, name, text, kSettingsRoot, true);
}

QString storeDefault(const QString& name, const QString& fallback)
{
    save(kCommSettings, name, fallback);
    return fallback;
}

} // namespace

int portNumberOf(const QString& portName)
{
    // Anchored and case-sensitive: "com3" or "COM3 " do not match at all.
    static const QRegularExpression form(QStringLiteral("^COM(\\d{1,3})$"));
    const QRegularExpressionMatch match = form.match(portName);
    if (!match.hasMatch())
        return 0;
    const int number = match.captured(1).toInt();
    // "COM0" and "COM256" fit the pattern but fall outside 1..255, so they also give 0.
    return (number >= 1 && number <= 255) ? number : 0;
}

QString LoadCommSetting()
{
    const QString stored = load(kCommSettings, kPortValue, kMissing);
    // E.g. a stored "LPT1" gives 0 here, so "COM1" is written back and returned.
    if (stored == kMissing || portNumberOf(stored) == 0)
        return storeDefault(kPortValue, kDefaultPort);
    return stored;
}

QString LoadCommSetting(const QString& /*marker*/)
{
    const QString stored = load(kCommSettings, kSettingsValue, kMissing);
    // Only the whole four-field form is kept: this text is applied to the port
    // as it stands, and a partial one would leave the port unusable.
    if (stored == kMissing || !tarn::serial::parseSettings(stored))
        return storeDefault(kSettingsValue, kDefaultPortSettings);
    return stored;
}

void SaveCommSetting(const QString& text)
{
    // A port name never holds a comma, so the comma alone decides which value is written.
    save(kCommSettings, text.contains(QLatin1Char(',')) ? kSettingsValue : kPortValue, text);
}

QString LoadPathType(const QString& kind)
{
    return load(QStringLiteral("\\PathType"), kind, QString());
}

void SavePathType(const QString& kind, const QString& folder)
{
    save(QStringLiteral("\\PathType"), kind, folder);
}

QPointF LoadScreenPosition()
{
    const QString subKey = QStringLiteral("\\ScreenPosition");
    // Text that is not a number reads as 0.0, so a damaged value puts that edge at 0.
    const double top = load(subKey, QStringLiteral("Top"), QStringLiteral("0")).toDouble();
    const double left = load(subKey, QStringLiteral("Left"), QStringLiteral("0")).toDouble();
    return {left, top};
}

ScramblerKeys LoadScramblerKeys()
{
    // Our own values; a site whose upgrade-file tool uses others stores them here.
    const QString subKey = QStringLiteral("\\UpgradeFile");
    ScramblerKeys keys;
    // Each key is read as text and taken as Latin-1 bytes; the fallbacks are used only when the
    // store has no value.
    keys.header = load(subKey, QStringLiteral("HeaderKey"), QStringLiteral("Q7!harbour-lantern#21")).toLatin1();
    keys.oddItem = load(subKey, QStringLiteral("OddItemKey"), QStringLiteral("Odd:copper*kettle*20")).toLatin1();
    keys.evenItem = load(subKey, QStringLiteral("EvenItemKey"), QStringLiteral("even/slate=river18")).toLatin1();
    bool ok = false;
    const int step = load(subKey, QStringLiteral("Step"), QStringLiteral("37")).toInt(&ok);
    // A non-number gives 37; a number keeps only its low seven bits, so 200 becomes 72 and -1
    // becomes 127.
    keys.step = ok ? (step & 0x7F) : 37;
    return keys;
}

} // namespace tarn::loader
