/*
 * Tests the registry-backed loading and saving of the PC's comm port and settings, per-device
 * settings, the device comm port, the window's screen position and the common application data
 * folder. Each test gets its own TemporaryRoot, so it starts with an empty registry. The helpers
 * `stored` and `store` read and write raw values under RegistryBaseKey in HKEY_CURRENT_USER, so a
 * test can prepare a value before loading it and inspect what a load or save left behind. Many
 * cases check two things: that loading a missing or invalid value returns a default, and that the
 * same default is written back.
 */
#include "configurator/link/common/cls_registry.h"
#include "configurator/link/connection/connection_state.h"
#include "configurator/link/connection/registry_store.h"
#include "configurator/link/connection/user_storage.h"
#include "tests/configurator/link/connection/support/temporary_root.h"

#include <QFileInfo>

#include <gtest/gtest.h>

using namespace tarn::link;

namespace {

const QString User = QStringLiteral("HKEY_CURRENT_USER");

QVariant stored(const QString& subKey, const QString& name)
{
    // The fallback "<missing>" lets a test tell a value that was never written apart from an empty
    // or default one.
    return clsRegistry().LoadValue(RegistryBaseKey + subKey, name, QStringLiteral("<missing>"), User);
}

void store(const QString& subKey, const QString& name, const QVariant& value)
{
    // ASSERT_FALSE inside a void helper returns only from the helper, so a failed write is
    // reported but the calling test body keeps running.
    ASSERT_FALSE(clsRegistry().SaveValue(RegistryBaseKey + subKey, name, value, User, true));
}

// A window whose placement the test can set and read directly. SetPosition changes only top and
// left, so the third placement field keeps whatever the test put there.
class FakeWindow : public WindowGeometry {
public:
    MainWindowServices::WindowPlacement placement;
    MainWindowServices::WindowPlacement Placement() const override { return placement; }
    void SetPosition(int top, int left) override
    {
        placement.top = top;
        placement.left = left;
    }
};

class RegistryStoreTest : public ::testing::Test {
protected:
    // Constructed before each test and destroyed after it, so every test sees its own empty
    // registry and folders.
    TemporaryRoot root;
};

struct PortRepairCase {
    const char* storedText; // nullptr: no value at all
    const char* loaded;
    const char* storedAfter;
};

// Runs the PortRepairTest body once per PortRepairCase row, each on a fresh TemporaryRoot.
class PortRepairTest : public RegistryStoreTest, public ::testing::WithParamInterface<PortRepairCase> {};

TEST_P(PortRepairTest, LoadsRepairsAndStores)
{
    const PortRepairCase& c = GetParam();
    const QString sub = QStringLiteral("\\CommSettings");
    // A null storedText writes nothing, so the load sees the value as missing, as on a first
    // start.
    if (c.storedText)
        store(sub, QStringLiteral("ComPort"), QString::fromLatin1(c.storedText));
    // The load must both return the repaired value and write it back; checking only the return
    // value would miss a repair that is never stored.
    EXPECT_EQ(LoadCommSetting(), QString::fromLatin1(c.loaded));
    EXPECT_EQ(stored(sub, QStringLiteral("ComPort")), QString::fromLatin1(c.storedAfter));
}

// Ports COM1 to COM255 are kept as they are, while a number outside that range, a missing or
// negative number, or unrelated text falls back to COM1. Text shaped like "9600,N,8,1" is accepted
// under the ComPort name and stored unchanged.
INSTANTIATE_TEST_SUITE_P(
    Table, PortRepairTest,
    ::testing::Values(PortRepairCase{nullptr, "COM1", "COM1"},           // first start
                      PortRepairCase{"COM0", "COM1", "COM1"},            // below the first port
                      PortRepairCase{"COM256", "COM1", "COM1"},          // above the last port
                      PortRepairCase{"COM255", "COM255", "COM255"},      // last port kept
                      PortRepairCase{"COM12", "COM12", "COM12"},
                      PortRepairCase{"COMx", "COM1", "COM1"},            // no number behind COM
                      PortRepairCase{"COM-3", "COM1", "COM1"},
                      PortRepairCase{"ttyS0", "COM1", "COM1"},           // neither port nor settings
                      PortRepairCase{"9600,N,8,1", "9600,N,8,1", "9600,N,8,1"})); // passes as a settings text

TEST_F(RegistryStoreTest, MissingSettingsValueGetsItsDefaultStored)
{
    // The settings kind uses its own value name, and its default on a first load is "4800,N,8,1".
    EXPECT_EQ(LoadCommSetting(CommSettingKind::Settings), QStringLiteral("4800,N,8,1"));
    EXPECT_EQ(stored(QStringLiteral("\\CommSettings"), QStringLiteral("Baud, Parity, Data, Stop bits")),
              QStringLiteral("4800,N,8,1"));
}

TEST_F(RegistryStoreTest, ValueOfAnotherKindCountsAsMissing)
{
    // An integer 7 under ComPort is neither kept nor converted: the load treats it as missing and
    // overwrites it with the text "COM1".
    ASSERT_FALSE(clsRegistry().SaveValue(RegistryBaseKey + QStringLiteral("\\CommSettings"), QStringLiteral("ComPort"),
                                         7, User, true));
    EXPECT_EQ(LoadCommSetting(), QStringLiteral("COM1"));
    EXPECT_EQ(stored(QStringLiteral("\\CommSettings"), QStringLiteral("ComPort")), QStringLiteral("COM1"));
}

TEST_F(RegistryStoreTest, SaveCommSettingUpperCasesAndPicksTheValueByComma)
{
    // Both saves go through the same call. The second does not overwrite the first because text
    // containing a comma goes to the settings value, and both are upper-cased ("com3" becomes
    // "COM3", "n" becomes "N").
    SaveCommSetting(QStringLiteral("com3"));
    SaveCommSetting(QStringLiteral("9600,n,8,1"));
    EXPECT_EQ(stored(QStringLiteral("\\CommSettings"), QStringLiteral("ComPort")), QStringLiteral("COM3"));
    EXPECT_EQ(stored(QStringLiteral("\\CommSettings"), QStringLiteral("Baud, Parity, Data, Stop bits")),
              QStringLiteral("9600,N,8,1"));
    EXPECT_EQ(LoadCommSetting(), QStringLiteral("COM3"));
}

TEST_F(RegistryStoreTest, DeviceSettingsDefaultIsStoredOncePerDevice)
{
    // Device settings live under "\\Dev COM<n>", using n exactly as passed. Loading device 2 with
    // nothing stored returns the given default and also stores it.
    EXPECT_EQ(LoadDeviceCommSetting(2, QStringLiteral("4800,N,8,1")), QStringLiteral("4800,N,8,1"));
    EXPECT_EQ(stored(QStringLiteral("\\Dev COM2"), QStringLiteral("CommSettings")), QStringLiteral("4800,N,8,1"));
    SaveDeviceCommSetting(1, QStringLiteral("19200,N,8,1"));
    EXPECT_EQ(LoadDeviceCommSetting(1, QStringLiteral("4800,N,8,1")), QStringLiteral("19200,N,8,1"));
    // Device 1's save and load must not touch "\\Dev COM0", which shows the index is not shifted
    // by one.
    EXPECT_EQ(stored(QStringLiteral("\\Dev COM0"), QStringLiteral("CommSettings")), QStringLiteral("<missing>"));
}

TEST_F(RegistryStoreTest, DevCommPortDefaultsToZeroAndIsStored)
{
    // On a first load DevCommPort is written as "0". Later loads return whatever text is stored,
    // for example "2".
    EXPECT_EQ(LoadDevCommPort(), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("\\Device"), QStringLiteral("DevCommPort")), QStringLiteral("0"));
    store(QStringLiteral("\\Device"), QStringLiteral("DevCommPort"), QStringLiteral("2"));
    EXPECT_EQ(LoadDevCommPort(), QStringLiteral("2"));
}

struct SplitCase {
    const char* text;
    const char* baud;
    const char* parity;
    const char* dataBits;
    const char* stopBits;
};

class PortSettingsSplitTest : public RegistryStoreTest, public ::testing::WithParamInterface<SplitCase> {};

// The text is split at commas from the left. The fourth part keeps the rest, commas included
// ("1,extra"), and parts that are absent fall back to 8 data bits and 1 stop bit. PortBaud starts
// as "stale" so the test would catch a load that leaves a field untouched.
TEST_P(PortSettingsSplitTest, SplitsFromTheLeftAndKeepsDefaultsForMissingParts)
{
    const SplitCase& c = GetParam();
    SaveDeviceCommSetting(1, QString::fromLatin1(c.text));
    ConnectionState state;
    state.PortBaud = QStringLiteral("stale");
    LoadPortSettings(state, 1);
    EXPECT_EQ(state.PortBaud, QString::fromLatin1(c.baud));
    EXPECT_EQ(state.PortParity, QString::fromLatin1(c.parity));
    EXPECT_EQ(state.PortDataBits, QString::fromLatin1(c.dataBits));
    EXPECT_EQ(state.PortStopBits, QString::fromLatin1(c.stopBits));
}

INSTANTIATE_TEST_SUITE_P(Table, PortSettingsSplitTest,
                         ::testing::Values(SplitCase{"19200,E,7,2", "19200", "E", "7", "2"},
                                           SplitCase{"9600,O", "9600", "O", "8", "1"},
                                           SplitCase{"1200,N,8,1,extra", "1200", "N", "8", "1,extra"}));

TEST_F(RegistryStoreTest, PcSettingsComeFromTheCommSettingsKey)
{
    SaveCommSetting(QStringLiteral("2400,e,8,2"));
    ConnectionState state;
    // With no device number, LoadPortSettings reads the PC's "Baud, Parity, Data, Stop bits"
    // value. That is why "2400,e,8,2" saved through SaveCommSetting comes back with parity "E".
    LoadPortSettings(state);
    EXPECT_EQ(state.PortBaud, QStringLiteral("2400"));
    EXPECT_EQ(state.PortParity, QStringLiteral("E"));
    EXPECT_EQ(state.PortStopBits, QStringLiteral("2"));
}

TEST_F(RegistryStoreTest, ScreenPositionRoundTripsAndMinimizedStoresZero)
{
    FakeWindow window;
    // With no stored position, both coordinates load as 0.
    LoadScreenPosition(window); // first start
    EXPECT_EQ(window.placement.top, 0);
    EXPECT_EQ(window.placement.left, 0);

    // A negative left edge such as -300 is stored as "-300" and loads back unchanged.
    window.placement = {1440, -300, 0};
    SaveScreenPosition(window);
    EXPECT_EQ(stored(QStringLiteral("\\ScreenPosition"), QStringLiteral("Top")), QStringLiteral("1440"));
    EXPECT_EQ(stored(QStringLiteral("\\ScreenPosition"), QStringLiteral("Left")), QStringLiteral("-300"));
    FakeWindow restored;
    LoadScreenPosition(restored);
    EXPECT_EQ(restored.placement.top, 1440);
    EXPECT_EQ(restored.placement.left, -300);

    // With the third placement field set to 1, the test named for the minimized case expects 0 to
    // be stored for both Top and Left, whatever the window's coordinates.
    window.placement = {1440, 720, 1};
    SaveScreenPosition(window);
    EXPECT_EQ(stored(QStringLiteral("\\ScreenPosition"), QStringLiteral("Top")), QStringLiteral("0"));
    EXPECT_EQ(stored(QStringLiteral("\\ScreenPosition"), QStringLiteral("Left")), QStringLiteral("0"));
}

TEST_F(RegistryStoreTest, PositionThatIsNoNumberLoadsAsZero)
{
    store(QStringLiteral("\\ScreenPosition"), QStringLiteral("Top"), QStringLiteral("north"));
    store(QStringLiteral("\\ScreenPosition"), QStringLiteral("Left"), QStringLiteral("2.6e3"));
    FakeWindow window;
    // Starting from 5,5 shows that the load overwrites both fields. "north" gives 0, and "2.6e3"
    // is accepted as exponent notation and gives 2600.
    window.placement = {5, 5, 0};
    LoadScreenPosition(window);
    EXPECT_EQ(window.placement.top, 0);
    EXPECT_EQ(window.placement.left, 2600);
}

TEST_F(RegistryStoreTest, CommonAppDataFolderEndsWithSeparatorInsideTheRoot)
{
    // The folder must end in '/', lie under the temporary root and exist as a directory after the
    // call.
    const QString folder = GetCommonAppDataFolder();
    EXPECT_TRUE(folder.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(folder.startsWith(root.path()));
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

} // namespace
