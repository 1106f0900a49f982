/*
 * Tables of text inputs go through the wire parsers parseSettingValue, parseCount and
 * parseSRecord, and each result is compared with the expected value or with a refusal. Setting
 * values take a sign, decimals and exponents, are rounded to whole numbers, and are refused
 * outside the 32-bit signed range or with stray characters. Counts take only plain digits.
 * S-records must give back their type, address and data, and a malformed one must give no record
 * and a reason. Each row runs under SCOPED_TRACE, so a failure names its input.
 */
#include "tools/regsim/srecord.h"
#include "tools/regsim/wire_number.h"

#include <gtest/gtest.h>

using namespace tarn::regsim;

namespace {

TEST(WireNumbers, SettingValues)
{
    // The lowest value is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // an int; one past the top, and "1e10", are refused rather than clamped.
    const std::pair<const char*, std::optional<qint32>> rows[] = {
        {"1200", 1200},
        {" -1000 ", -1000},
        {"+7", 7},
        {"106.8", 107},
        {"1200.5", 1200},      // a half goes to the even neighbour
        {"1201.5", 1202},
        {"-2.5", -2},
        {".5", 0},
        {"1.5E+06", 1500000},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"2147483648", std::nullopt},
        {"1e10", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"12a", std::nullopt},
        {"1,5", std::nullopt},
        {"1 2", std::nullopt},
        {"0x10", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseSettingValue(text), expected);
    }
}

TEST(WireNumbers, Counts)
{
    // Unlike setting values, counts refuse a sign and a decimal point; "1234567890" is refused
    // even though it fits an int, so counts have a tighter bound.
    const std::pair<const char*, std::optional<int>> rows[] = {
        {"9600", 9600}, {" 17 ", 17}, {"0", 0}, {"-1", std::nullopt}, {"+5", std::nullopt},
        {"1.0", std::nullopt}, {"", std::nullopt}, {"1234567890", std::nullopt}, {"12x", std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(parseCount(text), expected);
    }
}

TEST(SRecords, WellFormedRecordsOfEachType)
{
    struct Row {
        const char* line;
        int type;
        quint32 address;
        QByteArray data;
    };
    // Lower case and surrounding spaces are accepted. The address grows from two to three to four
    // bytes with types 1, 2 and 3, and types 5, 7 and 9 carry no data.
    const Row rows[] = {
        {"S00D000068656C6C6F20202020203E", 0, 0, "hello     "},
        {"S1130000285F245F2212226A000424290008237C2A", 1, 0,
         QByteArray::fromHex("285F245F2212226A000424290008237C")},
        {"S1050010AABB85", 1, 0x10, QByteArray::fromHex("AABB")},
        {"s1050010aabb85", 1, 0x10, QByteArray::fromHex("AABB")},
        {"  S1050010AABB85  ", 1, 0x10, QByteArray::fromHex("AABB")},
        {"S20612345601025A", 2, 0x123456, QByteArray::fromHex("0102")},
        {"S30612345678FFE6", 3, 0x12345678, QByteArray::fromHex("FF")},
        {"S5030003F9", 5, 3, {}},
        {"S70500000100F9", 7, 0x100, {}},
        {"S9030000FC", 9, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        QString error;
        const auto record = parseSRecord(row.line, &error);
        ASSERT_TRUE(record.has_value()) << error.toStdString();
        EXPECT_EQ(record->type, row.type);
        EXPECT_EQ(record->address, row.address);
        EXPECT_EQ(record->data, row.data);
    }
}

TEST(SRecords, MalformedRecordsAreRefusedWithAReason)
{
    // Each line breaks one rule; "S3030000FC" shows that the shortest valid length depends on the
    // type's address width.
    const char* rows[] = {
        "S1050010AABB86",       // checksum
        "S1060010AABB85",       // count larger than the line
        "S1040010AABB85",       // count smaller than the line
        "S1050010AABB8",        // odd number of digits
        "S1050010AAGB85",       // not hexadecimal
        "S4030000FC",           // no such type
        "SX030000FC",           // no type digit
        "X1050010AABB85",       // no S
        "S1",                   // too short
        "S3030000FC",           // too short for a four-byte address
        "",
    };
    for (const char* line : rows) {
        SCOPED_TRACE(line);
        QString error;
        EXPECT_FALSE(parseSRecord(line, &error).has_value());
        EXPECT_FALSE(error.isEmpty());
    }
}

} // namespace
