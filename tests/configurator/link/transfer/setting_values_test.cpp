// Numbers between wire, model and boxes; the block table of sending all settings.
#include "configurator/link/transfer/all_settings_sender.h"
#include "configurator/link/transfer/setting_sender.h"
#include "configurator/link/transfer/setting_values.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tarn::link;

namespace {

TEST(ReplyValues, SetpointLimitsAreVoltsInTheModelAndTenthsOnTheWire)
{
    UnitSettings settings;
    ASSERT_TRUE(StoreReplyValue(settings, SettingGroup::Set, 3, "Read set 3=1068\r\n> \n\r", u'.'));
    EXPECT_DOUBLE_EQ(settings.SetValues[2], 106.8);
    EXPECT_EQ(WireValue(settings, SettingGroup::Set, 3), 1068);
    // Item 2 is kept in the model exactly as the wire gives it, unlike item 3, which is stored in
    // volts and read back in tenths.
    ASSERT_TRUE(StoreReplyValue(settings, SettingGroup::Set, 2, "Read set 2=1205\r\n> \n\r", u'.'));
    EXPECT_DOUBLE_EQ(settings.SetValues[1], 1205);
    EXPECT_EQ(WireValue(settings, SettingGroup::Set, 2), 1205);
}

TEST(ReplyValues, OnlyTheRequestedItemIsTaken)
{
    UnitSettings settings;
    settings.CnfValues[1] = 7;
    // "12=" must not pass for item 2.
    EXPECT_FALSE(StoreReplyValue(settings, SettingGroup::Cnf, 2, "Read cnf 12=100\r\n> \n\r", u'.'));
    EXPECT_EQ(settings.CnfValues[1], 7);
    // A reply without the item's "2=" is refused, and the model is left unchanged.
    EXPECT_FALSE(StoreReplyValue(settings, SettingGroup::Cnf, 2, "ERROR", u'.'));
    // Replies that begin with "Edit" are taken as well as "Read" ones, and a minus sign comes
    // through into the stored value.
    EXPECT_TRUE(StoreReplyValue(settings, SettingGroup::Cnf, 2, "Edit cnf 2=-3\r\n> \n\r", u'.'));
    EXPECT_EQ(settings.CnfValues[1], -3);
}

TEST(WireValues, SetItemsAreRoundedHalfToEvenBeforeTheyAreSent)
{
    struct Case {
        int item;
        double model;
        qint32 wire;
    };
    // Ties go to the even neighbour: 1200.5 gives 1200, 1201.5 gives 1202, -2.5 gives -2. Items 3
    // and 4 are scaled by ten first, so 133.25 becomes 1332.5 and then 1332. Item 14 is sent
    // unscaled, so 999.4 becomes 999.
    for (const Case c : {Case{2, 1200.5, 1200}, Case{2, 1201.5, 1202}, Case{2, -2.5, -2}, Case{3, 106.85, 1068},
                         Case{4, 133.25, 1332}, Case{14, 999.4, 999}}) {
        UnitSettings settings;
        // Item numbers start at 1, so item n sits at index n-1.
        settings.SetValues[std::size_t(c.item - 1)] = c.model;
        EXPECT_EQ(WireValue(settings, SettingGroup::Set, c.item), c.wire) << c.item << " " << c.model;
    }
}

TEST(BoxValues, StoredItemsShowAsPlainDecimals)
{
    struct Case {
        double stored;
        double scale;
        QChar separator;
        const char* shown;
    };
    // The shown text is the stored value divided by the scale, with trailing zeros dropped and the
    // given separator. For example, 1150/100 gives "11.5" and -800/1000 gives "-0.8".
    for (const Case c : {Case{1200, 100, u'.', "12"}, Case{1150, 100, u'.', "11.5"}, Case{1150, 100, u',', "11,5"},
                         Case{-800, 1000, u'.', "-0.8"}, Case{7, 1, u'.', "7"}, Case{1, 1000, u'.', "0.001"},
                         Case{0, 10, u'.', "0"}, Case{101, 100, u'.', "1.01"}, Case{2109382, 100, u'.', "21093.82"}}) {
        EXPECT_EQ(BoxValueText(c.stored, c.scale, c.separator), QString::fromLatin1(c.shown))
            << c.stored << " / " << c.scale;
    }
}

TEST(BoxValues, TheLocalesOwnConversionRefusesWhatIsNoNumber)
{
    struct Case {
        const char* text;
        QChar separator;
        std::optional<double> value;
    };
    // Surrounding spaces and a leading separator are accepted. The other separator, a doubled
    // separator, a lone minus, empty text or trailing letters give no value.
    for (const Case c : {Case{"12", u'.', 12.0}, Case{"-1.5", u'.', -1.5}, Case{" 3 ", u'.', 3.0},
                         Case{".5", u'.', 0.5}, Case{"2,5", u',', 2.5}, Case{"-", u'.', std::nullopt},
                         Case{"", u'.', std::nullopt}, Case{"1.2.3", u'.', std::nullopt},
                         Case{"2,5", u'.', std::nullopt}, Case{"1,,2", u',', std::nullopt},
                         Case{"12a", u'.', std::nullopt}}) {
        EXPECT_EQ(LocaleNumber(QString::fromLatin1(c.text), c.separator), c.value) << c.text;
    }
}

TEST(ScaledRatio, BusOverGeneratorPtRatio)
{
    struct Case {
        qint32 generator;
        qint32 bus;
        qint32 ratio;
    };
    // The ratio is bus times 10000 over generator, truncated: 12000/4000 gives 30000, 1/3 gives
    // 3333, and 1/20000 gives 0. A zero generator gives 10000.
    for (const Case c : {Case{12000, 12000, 10000}, Case{4000, 12000, 30000}, Case{0, 12000, 10000},
                         Case{3, 1, 3333}, Case{20000, 1, 0}, Case{40000, 2, 0}, Case{4, 6, 15000}}) {
        UnitSettings settings;
        // Indexes 13 and 16 hold cnf items 14 and 17.
        settings.CnfValues[13] = c.generator;
        settings.CnfValues[16] = c.bus;
        EXPECT_EQ(ScaledRatio(settings), c.ratio) << c.generator << " " << c.bus;
    }
}

TEST(SendBlocks, CaptionsAndItemLists)
{
    // The caption counts each block out of eight.
    EXPECT_EQ(SendBlockCaption(3), QStringLiteral("Sending Block #3...(3/8)"));
    EXPECT_EQ(SendBlockCaption(8), QStringLiteral("Sending Block #8...(8/8)"));
    EXPECT_EQ(SendBlockFor(2, false)->items, (std::vector<int>{5, 6, 8}));
    // With the flag set, item 9 is added to block 2.
    EXPECT_EQ(SendBlockFor(2, true)->items, (std::vector<int>{5, 6, 8, 9}));
    // Block 6 names item 11 first and again within its run from 4 to 12, so the list holds it
    // twice.
    EXPECT_EQ(SendBlockFor(6, false)->items, (std::vector<int>{11, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    // Block numbers outside 1 to 8 give no block.
    for (const int block : {0, 9, -1})
        EXPECT_FALSE(SendBlockFor(block, false).has_value()) << block;
    // Each block's group has the same number as the block, and each listed item lies within that
    // group's item count.
    for (int block = 1; block <= SendBlockCount; ++block) {
        const SendBlock spec = *SendBlockFor(block, true);
        EXPECT_EQ(int(spec.group), block);
        for (const int item : spec.items)
            EXPECT_TRUE(item >= 1 && item <= ItemCount(spec.group)) << block << " item " << item;
    }
}

} // namespace
