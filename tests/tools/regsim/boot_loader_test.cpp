#include "tools/regsim/regulator.h"

#include <gtest/gtest.h>

using namespace tarn::regsim;

namespace {

// Feeds bytes as they would arrive and collects the answers.
QByteArray feed(Regulator& regulator, const QByteArray& bytes)
{
    QByteArray out;
    for (char c : bytes) {
        if (const auto line = regulator.take(c))
            out += flatten(regulator.answer(*line));
    }
    return out;
}

const QByteArray kImage[] = {
    "S00D000068656C6C6F20202020203E",
    "S1130000285F245F2212226A000424290008237C2A",
    "S1050010AABB85",
    "S9030000FC",
};

TEST(BootLoader, UpgradeFromTheApplicationThroughEraseProgramAndReboot)
{
    Regulator regulator;
    // FLASH is answered by the application, then the boot loader announces itself after a
    // restart: no prompt or "?" in what it says.
    const Reply flash = regulator.answer(InputLine{"FLASH"});
    ASSERT_EQ(flash.size(), 2U);
    EXPECT_EQ(flash[0].bytes, "FLASH\r\n> \n\r");
    EXPECT_GT(flash[1].pauseMs, 0);
    EXPECT_TRUE(flash[1].bytes.contains("(E)rase or (P)rogram"));
    EXPECT_FALSE(flash[1].bytes.contains('>'));
    EXPECT_FALSE(flash[1].bytes.contains('?'));
    EXPECT_EQ(regulator.mode(), Mode::BootLoader);

    // A bare CR draws the banner again, as the loader's probe expects.
    EXPECT_TRUE(feed(regulator, "\r").contains("(E)rase or (P)rogram"));
    // The erase ends with a prompt for the loader's wait.
    EXPECT_TRUE(feed(regulator, "E\r").endsWith(">\r\n"));
    EXPECT_FALSE(regulator.bootLoader().applicationValid());
    // "P" needs no line end.
    EXPECT_TRUE(feed(regulator, "P").contains("Ready"));
    QByteArray answers;
    for (const QByteArray& record : kImage)
        answers += feed(regulator, record + "\r\n");
    EXPECT_FALSE(answers.contains("ERROR"));
    EXPECT_TRUE(answers.contains("Programming complete"));
    EXPECT_TRUE(answers.contains("FRONT RS-232 PORT"));
    EXPECT_EQ(regulator.mode(), Mode::Application);
    const QJsonObject state = regulator.bootLoader().toJson();
    EXPECT_EQ(state.value("dataRecords").toInt(), 2);
    EXPECT_EQ(state.value("dataBytes").toInt(), 18);
    EXPECT_EQ(state.value("imagesProgrammed").toInt(), 1);

    // The new application answers its identity, starting the model line with "M".
    const QByteArray ver = feed(regulator, "VER\r");
    EXPECT_TRUE(ver.contains("\r\nModel: Tarn Q750\r\n"));
}

TEST(BootLoader, WaitingBootLoaderTakesAnImageWithoutEraseOrProgramKey)
{
    Regulator regulator(Identity{}, Mode::BootLoader);
    EXPECT_TRUE(feed(regulator, "\r").contains("(E)rase or (P)rogram"));
    QByteArray answers;
    for (const QByteArray& record : kImage)
        answers += feed(regulator, record + "\r\n");
    EXPECT_TRUE(answers.contains("Programming complete"));
    EXPECT_EQ(regulator.mode(), Mode::Application);
}

TEST(BootLoader, BadRecordIsAnsweredWithErrorAndLeavesNoApplication)
{
    Regulator regulator;
    feed(regulator, "FLASH\r");
    feed(regulator, "E\r");
    feed(regulator, "P");
    EXPECT_EQ(feed(regulator, QByteArray(kImage[0]) + "\r\n"), "");
    const QByteArray answer = feed(regulator, "S1050010AABB86\r\n");
    EXPECT_TRUE(answer.startsWith("ERROR")) << answer.constData();
    EXPECT_EQ(regulator.mode(), Mode::BootLoader);
    // Without a complete image, power-up stays in the boot loader.
    regulator.powerCycle();
    EXPECT_EQ(regulator.mode(), Mode::BootLoader);
    // An end record without data is no image either.
    feed(regulator, "P");
    EXPECT_TRUE(feed(regulator, "S9030000FC\r\n").startsWith("ERROR"));
    EXPECT_EQ(regulator.mode(), Mode::BootLoader);
}

TEST(BootLoader, PowerCycleInTheBootLoaderReturnsToAValidApplication)
{
    Regulator regulator;
    feed(regulator, "FLASH\r");
    ASSERT_EQ(regulator.mode(), Mode::BootLoader);
    regulator.powerCycle();
    EXPECT_EQ(regulator.mode(), Mode::Application);
    EXPECT_EQ(feed(regulator, "\r"), "> \n\r");
}

TEST(BootLoader, ProgramKeyCountsOnlyAtTheStartOfALine)
{
    Regulator regulator(Identity{}, Mode::BootLoader);
    // "VP" is no command: the P inside a line is not taken as the program key.
    EXPECT_TRUE(feed(regulator, "VP\r").contains("(E)rase or (P)rogram"));
    EXPECT_EQ(regulator.bootLoader().toJson().value("state").toString(), "menu");
    EXPECT_TRUE(feed(regulator, "p").contains("Ready"));
    EXPECT_EQ(regulator.bootLoader().toJson().value("state").toString(), "programming");
}

} // namespace
