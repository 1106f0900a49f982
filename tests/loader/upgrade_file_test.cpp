// Reading upgrade files written with our own keys.
#include "loader/scramble_line.h"
#include "loader/upgrade_file.h"
#include "tests/loader/loader_test_support.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace tarn::loader;

namespace {

// The one set of keys given to the parser in every test. A file written with any other keys must
// not come out as the same content.
const ScramblerKeys kKeys{"Header-key-of-21-char", "odd-item-key-20-char", "even-key-18-chars!", 29};

// Writes a file as the outside tool would: every line scrambled with its key.
QByteArray upgradeFile(const QByteArray& header, const QList<QByteArray>& items, const ScramblerKeys& keys = kKeys,
                       const QByteArray& lineEnd = "\r\n")
{
    // The header line is scrambled with the header key. Each line gets the chosen line end after
    // scrambling, so the line end itself stays plain.
    QByteArray out = ScrambleLine(header, keys.header, keys.step) + lineEnd;
    for (int i = 0; i < items.size(); ++i) {
        // Items are counted from 1: i = 0 gives 1 % 2 == 1, so the first, third and later odd
        // items use oddItem, and the second, fourth and later even items use evenItem.
        const QByteArray& key = ((i + 1) % 2 == 1) ? keys.oddItem : keys.evenItem;
        out += ScrambleLine(items.at(i), key, keys.step) + lineEnd;
    }
    return out;
}

// Collects the serial number of each parsed item in file order, to compare with a table row.
QStringList serials(const UpgradeFileContent& content)
{
    QStringList list;
    for (const UpgradeItem& item : content.items)
        list << item.SerialNumber;
    return list;
}

// Three item lines; the rows vary only the header count to show how many of them are taken.
const QList<QByteArray> kThree{"SN1,M1,S1", "SN2,M2,S2", "SN3,M3,S3"};

} // namespace

TEST(UpgradeFile, Table)
{
    // other differs from kKeys only in the header key, so that row shows the header alone makes
    // the file invalid.
    ScramblerKeys other = kKeys;
    other.header = "another-header-key-21";
    const struct {
        const char* name;
        QByteArray content;
        bool valid;
        QStringList serials;
    } rows[] = {
        {"three items", upgradeFile("Corbin Radadivi Upgrade File,3", kThree), true, {"SN1", "SN2", "SN3"}},
        {"LF line ends", upgradeFile("Corbin Radadivi Upgrade File,3", kThree, kKeys, "\n"), true,
         {"SN1", "SN2", "SN3"}},
        {"further header fields ignored", upgradeFile("Corbin Radadivi Upgrade File,2,extra", kThree), true,
         {"SN1", "SN2"}},
        {"count larger than lines present", upgradeFile("Corbin Radadivi Upgrade File,9", kThree), true,
         {"SN1", "SN2", "SN3"}},
        {"lines beyond the count ignored", upgradeFile("Corbin Radadivi Upgrade File,1", kThree), true, {"SN1"}},
        {"count zero", upgradeFile("Corbin Radadivi Upgrade File,0", kThree), true, {}},
        {"negative count", upgradeFile("Corbin Radadivi Upgrade File,-4", kThree), true, {}},
        {"count with trailing text", upgradeFile("Corbin Radadivi Upgrade File,2 items", kThree), true,
         {"SN1", "SN2"}},
        {"count beyond 16 bits", upgradeFile("Corbin Radadivi Upgrade File,70000", kThree), false, {}},
        {"wrong header text", upgradeFile("Some Other File,3", kThree), false, {}},
        {"header with blanks around the mark", upgradeFile(" Corbin Radadivi Upgrade File,3", kThree), false, {}},
        {"plain (unscrambled) header", QByteArray("Corbin Radadivi Upgrade File,3\r\n"), false, {}},
        {"written with other keys", upgradeFile("Corbin Radadivi Upgrade File,3", kThree, other), false, {}},
        {"empty file", QByteArray(), false, {}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows show that the item count is capped at the lines present, that zero or negative
        // counts give no items, that a count beyond 16 bits refuses the file, and that the header
        // text must match exactly.
        const UpgradeFileContent content = parseUpgradeFile(row.content, kKeys);
        EXPECT_EQ(content.valid, row.valid);
        // Serials are compared only for valid rows; the items of an invalid result are not
        // checked.
        if (row.valid) {
            EXPECT_EQ(serials(content), row.serials);
        }
    }
}

TEST(UpgradeFile, OddAndEvenItemsUseTheirOwnKeys)
{
    // Header right, item keys swapped: the header passes, the items come out garbled.
    ScramblerKeys swapped = kKeys;
    // The header key is unchanged, so the header still passes; only the two item keys trade
    // places.
    std::swap(swapped.oddItem, swapped.evenItem);
    const QByteArray content = upgradeFile("Corbin Radadivi Upgrade File,2", {"SN1,M1,S1", "SN2,M2,S2"}, swapped);
    const UpgradeFileContent content2 = parseUpgradeFile(content, kKeys);
    ASSERT_TRUE(content2.valid);
    ASSERT_EQ(content2.items.size(), 2);
    // Each item is unscrambled with the key for its position, so an item written with the other
    // key does not give back its serial.
    EXPECT_NE(content2.items.at(0).SerialNumber, QStringLiteral("SN1"));
    EXPECT_NE(content2.items.at(1).SerialNumber, QStringLiteral("SN2"));

    const UpgradeFileContent right = parseUpgradeFile(
        upgradeFile("Corbin Radadivi Upgrade File,2", {"SN1,M1,S1", "SN2,M2,S2"}), kKeys);
    ASSERT_EQ(right.items.size(), 2);
    // Checks the second item, which goes through evenItem, field by field.
    EXPECT_EQ(right.items.at(1).ModelNumber, QStringLiteral("M2"));
    EXPECT_EQ(right.items.at(1).NewStyleNumber, QStringLiteral("S2"));
}

TEST(UpgradeFile, FieldsAreTakenAsTheyStand)
{
    const UpgradeFileContent content = parseUpgradeFile(
        upgradeFile("Corbin Radadivi Upgrade File,3", {" SN 1 ,M1", "SN2", "SN3,M3,S3,more"}), kKeys);
    ASSERT_TRUE(content.valid);
    ASSERT_EQ(content.items.size(), 3);
    // Fields are split on commas and not trimmed. A missing field comes back empty, and a field
    // beyond the third is dropped.
    EXPECT_EQ(content.items.at(0).SerialNumber, QStringLiteral(" SN 1 "));
    EXPECT_EQ(content.items.at(0).ModelNumber, QStringLiteral("M1"));
    EXPECT_EQ(content.items.at(0).NewStyleNumber, QString());
    EXPECT_EQ(content.items.at(1).ModelNumber, QString());
    EXPECT_EQ(content.items.at(2).NewStyleNumber, QStringLiteral("S3"));
}

TEST(UpgradeFile, UnreadableFileIsNotValid)
{
    tarn::loader::test::TempRoot root;
    // A path that was never written gives a result that is not valid.
    EXPECT_FALSE(readUpgradeFile(root.file("missing.UGD"), kKeys).valid);
    QFile file(root.file("good.UGD"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(upgradeFile("Corbin Radadivi Upgrade File,3", kThree));
    file.close();
    EXPECT_EQ(readUpgradeFile(file.fileName(), kKeys).items.size(), 3);
}
