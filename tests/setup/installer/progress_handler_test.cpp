#include "platform/installer/installer.h"
#include "setup/installer/progress_handler.h"

#include <gtest/gtest.h>

namespace tarn::setup {
namespace {

namespace msg = tarn::installer::message;

struct Box {
    QString text, caption;
    unsigned style = 0;
};

class ProgressHandlerTest : public ::testing::Test {
protected:
    int send(unsigned type, const QString& text)
    {
        return handler.handle(
            type, text,
            [this](const QString& t, const QString& c, unsigned s) {
                boxes.append({t, c, s});
                return boxAnswer;
            },
            [this](const QString& t, qint64 p, qint64 max, qint64 min) {
                stored = {t, p, max, min};
                return !cancelled;
            });
    }

    InstallerProgressHandler handler;
    QList<Box> boxes;
    int boxAnswer = 6;
    bool cancelled = false;
    struct {
        QString text;
        qint64 position = 0, maximum = 0, minimum = 0;
    } stored;
};

TEST_F(ProgressHandlerTest, ProgressRecordsMoveThePositionWithinTheTotal)
{
    send(msg::Progress, QStringLiteral("1: 0 2: 1000 3: 0 4: 1 "));
    EXPECT_EQ(handler.total, 1000);
    EXPECT_EQ(handler.direction, 1);
    send(msg::Progress, QStringLiteral("1: 2 2: 250 "));
    EXPECT_EQ(stored.position, 250);
    EXPECT_EQ(stored.maximum, 1000);
    send(msg::Progress, QStringLiteral("1: 3 2: -500 "));
    EXPECT_EQ(handler.total, 1500);
    send(msg::Progress, QStringLiteral("1: 1 2: 7 3: 1 "));
    send(msg::ActionData, QStringLiteral("File: a.txt"));
    EXPECT_EQ(handler.position, 257);
    EXPECT_EQ(stored.text, QStringLiteral("File: a.txt"));
    // A master reset with field 2 = 0 keeps the total; a backward one counts down.
    send(msg::Progress, QStringLiteral("1: 0 2: 0 3: 1 "));
    EXPECT_EQ(handler.total, 1500);
    EXPECT_EQ(handler.position, 0);
    send(msg::Progress, QStringLiteral("1: 2 2: 10 "));
    EXPECT_EQ(handler.position, -10);
    // A field that is no number zeroes all four: the record reads as a master reset.
    send(msg::Progress, QStringLiteral("1: 2 2: x "));
    EXPECT_EQ(handler.position, 0);
    EXPECT_EQ(handler.total, 1500);
    EXPECT_EQ(InstallerProgressHandler::ParseProgressFields(QStringLiteral("1: 2 2: 5")),
              (std::array<qint64, 4>{2, 5, 0, 0}));
}

TEST_F(ProgressHandlerTest, ActionStartKeepsTheDescription)
{
    EXPECT_EQ(send(msg::ActionStart, QStringLiteral("Action 15:02:01: InstallFiles. Copying new files")), 1);
    EXPECT_EQ(stored.text, QStringLiteral("Copying new files"));
    send(msg::ActionStart, QStringLiteral("no stop here"));
    EXPECT_EQ(stored.text, QStringLiteral("no stop here"));
}

TEST_F(ProgressHandlerTest, BoxesAndTheirAnswersLoudAndSilent)
{
    handler.caption = QStringLiteral("Demo");
    EXPECT_EQ(send(msg::Error | 0x4, QStringLiteral("Disk full")), 6);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Error\r\rDisk full"));
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Demo"));
    EXPECT_EQ(boxes[0].style, 0x14u);
    EXPECT_EQ(handler.lastInstallerError, QStringLiteral("Disk full"));
    send(msg::User, QStringLiteral("Go on?"));
    EXPECT_EQ(boxes.last().text, QStringLiteral("Go on?"));
    EXPECT_EQ(boxes.last().style, 0x20u);

    handler.silent = true;
    boxes.clear();
    struct Case {
        unsigned type;
        int answer;
    } cases[] = {{msg::FatalExit, 0}, {msg::Error, 1},        {msg::Warning, 1},        {msg::User, 1},
                 {msg::Info, 1},      {msg::ResolveSource, 0}, {msg::OutOfDiskSpace, 1}, {msg::Initialize, 1},
                 {0x0F000000u, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(send(c.type, QStringLiteral("x")), c.answer) << std::hex << c.type;
    EXPECT_TRUE(boxes.isEmpty());
}

TEST_F(ProgressHandlerTest, AfterACancelEveryMessageIsAnsweredWithCancel)
{
    cancelled = true;
    EXPECT_EQ(send(msg::Info, QStringLiteral("info")), tarn::installer::IdCancel);
    EXPECT_EQ(send(msg::Progress, QStringLiteral("1: 2 2: 1 ")), tarn::installer::IdCancel);
}

} // namespace
} // namespace tarn::setup
