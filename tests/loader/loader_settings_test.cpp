// The loader's stored settings: defaults on a clean machine, repair of bad values,
// and the texts the port dialog writes.
#include "configurator/link/common/cls_registry.h"
#include "loader/loader_settings.h"
#include "loader/port_dialog_controller.h"
#include "loader/port_settings.h"
#include "tests/loader/loader_test_support.h"

#include <gtest/gtest.h>

#include <optional>

using namespace tarn::loader;
using tarn::link::clsRegistry;

namespace {

// The key both port values live under; the tests read and write it directly, so they check what
// the loader actually persisted and not only what it returned.
const QString kCommKey = QStringLiteral("Software\\Quillon\\CommSettings");
const QString kPortName = QStringLiteral("ComPort");
// The value's name is this literal text with its commas and spaces, exactly as the loader stores
// it.
const QString kSettingsName = QStringLiteral("Baud, Parity, Data, Stop bits");

// Returns nullopt when nothing is stored under the name, so a test can tell an absent value from a
// stored empty string.
std::optional<QString> stored(const QString& key, const QString& name)
{
    // An invalid QVariant default is what lets a missing value be told apart from any stored text.
    const QVariant value = clsRegistry().LoadValue(key, name, QVariant(), QStringLiteral("HKEY_CURRENT_USER"));
    if (!value.isValid())
        return std::nullopt;
    return value.toString();
}

void store(const QString& key, const QString& name, const QString& text)
{
    // A false return from SaveValue counts as success here; because ASSERT inside a void helper
    // only returns from the helper, the calling test continues after a failed store.
    ASSERT_FALSE(clsRegistry().SaveValue(key, name, text, QStringLiteral("HKEY_CURRENT_USER"), true));
}

} // namespace

TEST(LoaderSettings, CleanMachineGetsTheDefaultsWrittenBack)
{
    // Each TempRoot points TARN_ROOT at an empty folder, so every load finds nothing stored and
    // must fall back to its default and write it back, which the two stored() checks confirm.
    test::TempRoot root;
    EXPECT_EQ(LoadCommSetting(), QStringLiteral("COM1"));
    EXPECT_EQ(LoadCommSetting(QStringLiteral("Settings")), QStringLiteral("4800,N,8,1"));
    EXPECT_EQ(stored(kCommKey, kPortName), QStringLiteral("COM1"));
    EXPECT_EQ(stored(kCommKey, kSettingsName), QStringLiteral("4800,N,8,1"));
    // With nothing stored, the window position is the origin and a folder type with no entry gives
    // an empty string.
    EXPECT_EQ(LoadScreenPosition(), QPointF(0, 0));
    EXPECT_EQ(LoadPathType(QStringLiteral("HexFile")), QString());
}

TEST(LoaderSettings, TheStartOnACleanMachineStoresBothPortDefaultsAndPutsThemOnThePort)
{
    test::TempRoot root;
    tarn::serial::SerialPort port;
    // Set to 7 first so the test can see ApplyPortSettings replace it with the stored default,
    // port 1.
    port.setCommPort(7);
    ApplyPortSettings(port);
    EXPECT_EQ(port.commPort(), 1);
    EXPECT_EQ(port.settings(), QStringLiteral("4800,N,8,1"));
    // Read through a connection of its own, which sees only what was committed.
    const clsRegistry other(root.file(QStringLiteral("registry.db")));
    const QString user = QStringLiteral("HKEY_CURRENT_USER");
    // This second registry is opened on registry.db in the temporary root, so these reads prove
    // both defaults were committed and not merely cached.
    EXPECT_EQ(other.LoadValue(kCommKey, kPortName, QVariant(), user).toString(), QStringLiteral("COM1"));
    EXPECT_EQ(other.LoadValue(kCommKey, kSettingsName, QVariant(), user).toString(), QStringLiteral("4800,N,8,1"));
}

// A port name survives only as upper-case COM followed by a number from 1 to 255 and nothing else;
// "COM255" is kept while "COM256", "COM0", "com3", "COM3a" and a settings text all become COM1.
TEST(LoaderSettings, PortNameRepairTable)
{
    const struct {
        const char* stored;
        const char* loaded;
    } rows[] = {
        {"COM1", "COM1"},     {"COM12", "COM12"}, {"COM255", "COM255"}, {"COM0", "COM1"},
        {"COM256", "COM1"},   {"COMX", "COM1"},   {"COM", "COM1"},      {"COM3a", "COM1"},
        {"com3", "COM1"},     {"", "COM1"},       {"4800,N,8,1", "COM1"}, {"COM-2", "COM1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        // A fresh root per row keeps any row from seeing a value stored by an earlier one;
        // SCOPED_TRACE labels a failure with the stored text.
        test::TempRoot root;
        store(kCommKey, kPortName, QString::fromLatin1(row.stored));
        EXPECT_EQ(LoadCommSetting(), QLatin1String(row.loaded));
        // What is handed out is what is stored afterwards.
        EXPECT_EQ(stored(kCommKey, kPortName), QLatin1String(row.loaded));
    }
}

// Only four comma-separated fields pass, with a numeric baud and parity N, E or O as in the table;
// "9600,N,8,1,5" has five fields and "9600;N;8;1" none, so both fall back to 4800,N,8,1.
TEST(LoaderSettings, SettingsTextMustHaveAllFourFields)
{
    const struct {
        const char* stored;
        const char* loaded;
    } rows[] = {
        {"4800,N,8,1", "4800,N,8,1"},
        {"19200,E,7,2", "19200,E,7,2"},
        {"9600,O,8,1.5", "9600,O,8,1.5"},
        {"9600,N,8", "4800,N,8,1"},          // a comma alone is not enough
        {"9600,", "4800,N,8,1"},
        {",,,", "4800,N,8,1"},
        {"9600,N,8,1,5", "4800,N,8,1"},
        {"9600,X,8,1", "4800,N,8,1"},
        {"fast,N,8,1", "4800,N,8,1"},
        {"9600;N;8;1", "4800,N,8,1"},
        {"COM3", "4800,N,8,1"},
        {"", "4800,N,8,1"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.stored);
        test::TempRoot root;
        store(kCommKey, kSettingsName, QString::fromLatin1(row.stored));
        EXPECT_EQ(LoadCommSetting(QStringLiteral("Settings")), QLatin1String(row.loaded));
        // The repaired text is also written back, so the stored value matches what was handed out.
        EXPECT_EQ(stored(kCommKey, kSettingsName), QLatin1String(row.loaded));
    }
}

TEST(LoaderSettings, SaveCommSettingPicksTheValueByItsText)
{
    test::TempRoot root;
    // One entry point for both values: the text's content decides whether it is stored as the port
    // name or as the settings.
    SaveCommSetting(QStringLiteral("COM7"));
    SaveCommSetting(QStringLiteral("9600,E,7,1"));
    EXPECT_EQ(stored(kCommKey, kPortName), QStringLiteral("COM7"));
    EXPECT_EQ(stored(kCommKey, kSettingsName), QStringLiteral("9600,E,7,1"));
}

TEST(LoaderSettings, FoldersAndWindowPosition)
{
    test::TempRoot root;
    SavePathType(QStringLiteral("HexFile"), QStringLiteral("/fw"));
    EXPECT_EQ(LoadPathType(QStringLiteral("HexFile")), QStringLiteral("/fw"));
    EXPECT_EQ(LoadPathType(QStringLiteral("UpgradeFile")), QString());
    // Top and Left are stored as text and parsed on load: "1440" gives 1440, while "abc" does not
    // parse and gives 0, so the point is (0, 1440) with Left as x.
    store(QStringLiteral("Software\\Quillon\\ScreenPosition"), QStringLiteral("Top"), QStringLiteral("1440"));
    store(QStringLiteral("Software\\Quillon\\ScreenPosition"), QStringLiteral("Left"), QStringLiteral("abc"));
    EXPECT_EQ(LoadScreenPosition(), QPointF(0, 1440));
}

TEST(LoaderSettings, ScramblerKeysAreSettingsWithBuiltInDefaults)
{
    test::TempRoot root;
    // With nothing stored, the built-in keys are 21, 20 and 18 bytes long.
    const ScramblerKeys builtIn = LoadScramblerKeys();
    EXPECT_EQ(builtIn.header.size(), 21);
    EXPECT_EQ(builtIn.oddItem.size(), 20);
    EXPECT_EQ(builtIn.evenItem.size(), 18);

    const QString key = QStringLiteral("Software\\Quillon\\UpgradeFile");
    store(key, QStringLiteral("HeaderKey"), QStringLiteral("site-header-key"));
    store(key, QStringLiteral("Step"), QStringLiteral("5"));
    // Stored values override field by field: header and step come from storage, with "5" read as
    // the number 5, while oddItem keeps its built-in value.
    const ScramblerKeys site = LoadScramblerKeys();
    EXPECT_EQ(site.header, QByteArray("site-header-key"));
    EXPECT_EQ(site.oddItem, builtIn.oddItem);
    EXPECT_EQ(site.step, 5);
}

// Loading maps stored texts to list indexes: COMn gives n-1, so COM255 gives 254; "9600,E,7,2"
// gives baud 3, parity 2, data bits 3 and stop bits 2, and a baud or parity not offered gives
// index 0.
TEST(PortDialog, SelectsTheStoredSettings)
{
    const struct {
        const char* port;
        const char* settings;
        PortChoice expected;   // indexes into the dialog's lists
    } rows[] = {
        {"COM1", "4800,N,8,1", {0, 2, 0, 4, 0}},
        {"COM3", "9600,E,7,2", {2, 3, 2, 3, 2}},
        {"COM255", "19200,O,8,1.5", {254, 4, 1, 4, 1}},
        {"COM2", "1200,M,5,1", {1, 0, 0, 1, 0}},          // parity M is not offered: "None"
        {"COM9", "38400,N,8,1", {8, 0, 0, 4, 0}},        // baud not offered: first entry
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.settings);
        test::TempRoot root;
        store(kCommKey, kPortName, QString::fromLatin1(row.port));
        store(kCommKey, kSettingsName, QString::fromLatin1(row.settings));
        tarn::serial::SerialPort port;
        const PortChoice choice = PortDialogController(port).load();
        EXPECT_EQ(choice.port, row.expected.port);
        EXPECT_EQ(choice.baud, row.expected.baud);
        EXPECT_EQ(choice.parity, row.expected.parity);
        EXPECT_EQ(choice.dataBits, row.expected.dataBits);
        EXPECT_EQ(choice.stopBits, row.expected.stopBits);
    }
}

// settingsText is the inverse of load, turning indexes back into text; ok() stores both values and
// applies them to the port, so {254, 4, 0, 0, 1} becomes COM255 with "19200,N,4,1.5".
TEST(PortDialog, OkStoresAndAppliesTheChoice)
{
    const struct {
        PortChoice choice;
        const char* port;
        const char* settings;
    } rows[] = {
        {{3, 3, 2, 3, 0}, "COM4", "9600,E,7,1"},
        {{0, 0, 1, 4, 2}, "COM1", "1200,O,8,2"},
        {{254, 4, 0, 0, 1}, "COM255", "19200,N,4,1.5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.settings);
        test::TempRoot root;
        tarn::serial::SerialPort port;
        PortDialogController dialog(port);
        EXPECT_EQ(PortDialogController::settingsText(row.choice), QLatin1String(row.settings));
        dialog.ok(row.choice);
        EXPECT_EQ(stored(kCommKey, kPortName), QLatin1String(row.port));
        EXPECT_EQ(stored(kCommKey, kSettingsName), QLatin1String(row.settings));
        // commPort() gives only the number, so it is prefixed with COM to compare it with the
        // stored name.
        EXPECT_EQ(QStringLiteral("COM%1").arg(port.commPort()), QLatin1String(row.port));
        EXPECT_EQ(port.settings(), QLatin1String(row.settings));
    }
}
