/*
 * Table-driven checks of parseSettings on serial settings text of the form baud,parity,data
 * bits,stop bits. Each good case must give the expected four fields, print back through text() in
 * a normalised form with an upper-case parity letter, and parse again to an equal value. Each bad
 * case must be refused both with and without an error string. The error text must contain a phrase
 * naming the field at fault or the overall form.
 */
#include "platform/serial/port_settings.h"

#include <gtest/gtest.h>

using tarn::serial::parseSettings;
using tarn::serial::PortSettings;

namespace {

// Holds an accepted text, the fields it must parse to, and the exact text() that must come back.
struct GoodCase {
    const char* text;
    PortSettings expected;
    const char* normalised;
};

// Holds a refused text and a piece of wording the error message must contain.
struct BadCase {
    const char* text;
    const char* errorMentions;
};

} // namespace

class GoodSettingsText : public ::testing::TestWithParam<GoodCase> {};

TEST_P(GoodSettingsText, ParsesAllFourFieldsAndWritesThemBack)
{
    const GoodCase& c = GetParam();
    QString error;
    const std::optional<PortSettings> s = parseSettings(QString::fromUtf8(c.text), &error);
    ASSERT_TRUE(s.has_value()) << c.text << ": " << error.toStdString();
    EXPECT_EQ(s->baud, c.expected.baud);
    EXPECT_EQ(s->parity, c.expected.parity);
    EXPECT_EQ(s->dataBits, c.expected.dataBits);
    EXPECT_EQ(s->stopBits, c.expected.stopBits);
    EXPECT_EQ(s->text().toStdString(), c.normalised);
    // Round trip: the normalised text must parse, without an error pointer, to settings equal to
    // the first parse.
    EXPECT_EQ(parseSettings(s->text()), s);
}

// Covers all five parity letters, data bits from 4 to 8, stop bits 1, 1.5 and 2, and baud rates at
// both ends of the accepted range, 50 and 4000000.
INSTANTIATE_TEST_SUITE_P(
    Forms, GoodSettingsText,
    ::testing::Values(GoodCase{"4800,N,8,1", {4800, 'N', 8, 1}, "4800,N,8,1"},
                      GoodCase{"9600,N,8,1", {9600, 'N', 8, 1}, "9600,N,8,1"},
                      GoodCase{"19200,E,7,2", {19200, 'E', 7, 2}, "19200,E,7,2"},
                      // Stored texts may carry a lower-case parity letter.
                      GoodCase{"9600,n,8,1", {9600, 'N', 8, 1}, "9600,N,8,1"},
                      GoodCase{"2400,o,8,1", {2400, 'O', 8, 1}, "2400,O,8,1"},
                      GoodCase{"38400,M,6,2", {38400, 'M', 6, 2}, "38400,M,6,2"},
                      GoodCase{"1200,S,5,1", {1200, 'S', 5, 1}, "1200,S,5,1"},
                      // Valid text even where this system cannot set it; opening says so.
                      GoodCase{"110,N,4,1.5", {110, 'N', 4, 1.5}, "110,N,4,1.5"},
                      GoodCase{"50,E,8,1", {50, 'E', 8, 1}, "50,E,8,1"},
                      GoodCase{"4000000,N,8,1", {4000000, 'N', 8, 1}, "4000000,N,8,1"}));

class BadSettingsText : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadSettingsText, IsRefusedWithAReason)
{
    const BadCase& c = GetParam();
    QString error;
    EXPECT_FALSE(parseSettings(QString::fromUtf8(c.text), &error).has_value()) << c.text;
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.errorMentions))) << c.text << " -> " << error.toStdString();
    // The error pointer is optional, and refusal must not depend on it being given.
    EXPECT_FALSE(parseSettings(QString::fromUtf8(c.text)).has_value()) << "without an error text: " << c.text;
}

// Fields must be plain ASCII decimal digits with no sign, leading zero, blank or fraction, and
// stop bits must be written exactly as 1, 1.5 or 2. The values 49 and 4000001 lie just outside the
// baud range and are reported as outside. 99999999999 is reported under baud rate instead. A
// carriage return at any field is refused.
INSTANTIATE_TEST_SUITE_P(
    Forms, BadSettingsText,
    ::testing::Values(
        // Wrong number of fields.
        BadCase{"", "not of the form"}, BadCase{"4800", "not of the form"}, BadCase{"4800,N,8", "not of the form"},
        BadCase{"4800,N,8,1,", "not of the form"}, BadCase{"4800,N,8,1,0", "not of the form"},
        BadCase{"4800;N;8;1", "not of the form"},
        // Something after a field could become a second regulator command.
        BadCase{"4800,N,8,1\r", "stop bits"}, BadCase{"4800,N,8,1\rEdit cnf 1=5", "stop bits"},
        BadCase{"4800\r,N,8,1", "baud rate"},
        // Blanks anywhere.
        BadCase{" 4800,N,8,1", "baud rate"}, BadCase{"4800 ,N,8,1", "baud rate"}, BadCase{"4800, N,8,1", "parity"},
        BadCase{"4800,N,8,1 ", "stop bits"}, BadCase{"4800,N, 8,1", "data bits"},
        // Baud rate.
        BadCase{",N,8,1", "baud rate"}, BadCase{"04800,N,8,1", "baud rate"}, BadCase{"+4800,N,8,1", "baud rate"},
        BadCase{"-4800,N,8,1", "baud rate"}, BadCase{"4800.0,N,8,1", "baud rate"}, BadCase{"48k,N,8,1", "baud rate"},
        BadCase{"0x12C0,N,8,1", "baud rate"}, BadCase{"0,N,8,1", "baud rate"}, BadCase{"49,N,8,1", "outside"},
        BadCase{"4000001,N,8,1", "outside"}, BadCase{"99999999999,N,8,1", "baud rate"},
        BadCase{"\xef\xbc\x94\xef\xbc\x98\xef\xbc\x90\xef\xbc\x90,N,8,1", "baud rate"}, // full-width digits
        // Parity.
        BadCase{"4800,,8,1", "parity"}, BadCase{"4800,X,8,1", "parity"}, BadCase{"4800,NO,8,1", "parity"},
        BadCase{"4800,None,8,1", "parity"}, BadCase{"4800,1,8,1", "parity"},
        BadCase{"4800,\xc5\xbf,8,1", "parity"}, // long s, whose upper case is S
        // Data bits.
        BadCase{"4800,N,,1", "data bits"}, BadCase{"4800,N,3,1", "data bits"}, BadCase{"4800,N,9,1", "data bits"},
        BadCase{"4800,N,08,1", "data bits"}, BadCase{"4800,N,8.0,1", "data bits"},
        // Stop bits.
        BadCase{"4800,N,8,", "stop bits"}, BadCase{"4800,N,8,0", "stop bits"}, BadCase{"4800,N,8,3", "stop bits"},
        BadCase{"4800,N,8,1.0", "stop bits"}, BadCase{"4800,N,8,1.50", "stop bits"}, BadCase{"4800,N,8,1,5", "not of the form"},
        BadCase{"4800,N,8,1.", "stop bits"}, BadCase{"4800,N,8,01", "stop bits"}));
