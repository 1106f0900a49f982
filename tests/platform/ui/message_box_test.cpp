/*
 * Tests ScriptedAnswerer, which answers MessageBox calls in place of a user. It matches each box
 * against the next expected text and title exactly, returns the scripted answer, records what was
 * shown and counts Beep calls. An unexpected, mismatched or never-shown box is reported as a
 * failure. Answerers nest: the newest becomes currentAnswerer and hands control back when it ends.
 * Without any answerer a box ends the program with its title and text. The rest checks the real
 * dialog from buildMessageBox for its buttons, default, plain-text format, and how clicks map to
 * answers.
 */
#include "platform/ui/message_box.h"
#include "platform/ui/message_box_widget.h"
#include "tests/support/scripted_answerer.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>

using namespace tarn::ui;

namespace {

// A routine that asks the user as the programs do.
bool askToSave()
{
    // Returns true only when the answer is Yes; a scripted No makes it false.
    return MessageBox("Do you want to save the current settings into EEPROM?", "Save to EEPROM?", Icon::Question,
                      Buttons::YesNo, Answer::Yes)
        == Answer::Yes;
}

} // namespace

TEST(ScriptedAnswerer, AnswersExpectedBoxesInOrderAndRecordsThem)
{
    ScriptedAnswerer boxes;
    // The second expectation gives no answer, and that Information box returns Ok.
    boxes.expect("Do you want to save the current settings into EEPROM?", "Save to EEPROM?", Answer::No)
        .expect("TarnQ750 Communications terminated.", "Comm Closed");

    EXPECT_FALSE(askToSave());
    EXPECT_EQ(MessageBox("TarnQ750 Communications terminated.", "Comm Closed", Icon::Information), Answer::Ok);

    // Both boxes are recorded in the order shown, with icon, buttons and default answer.
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].icon, Icon::Question);
    EXPECT_EQ(boxes.shown()[0].buttons, Buttons::YesNo);
    EXPECT_EQ(boxes.shown()[0].defaultAnswer, Answer::Yes);
    EXPECT_EQ(boxes.shown()[1].icon, Icon::Information);
    // A MessageBox call without a button set shows Buttons::Ok.
    EXPECT_EQ(boxes.shown()[1].buttons, Buttons::Ok);
    EXPECT_TRUE(boxes.allShown());
}

TEST(ScriptedAnswerer, TextsAreComparedExactly)
{
    // One blank more or less is a different text: the programs' messages are fixed.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedAnswerer boxes;
            boxes.expect("Communications Failure.  TarnQ750 is not responding.", "TarnQ750");
            MessageBox("Communications Failure. TarnQ750 is not responding.", "TarnQ750", Icon::Warning);
        },
        "expected a different one");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedAnswerer boxes;
            boxes.expect("Comm Port is not responding.", "Communication Error");
            MessageBox("Comm Port is not responding.", "Communication error", Icon::Information);
        },
        "expected a different one");
}

TEST(ScriptedAnswerer, UnexpectedBoxFailsTheTest)
{
    // The failure names both the title and the text of the box that nobody expected.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedAnswerer boxes;
            MessageBox("Surprise", "Title", Icon::Warning);
        },
        "unexpected message box: title \"Title\", text \"Surprise\"");
}

TEST(ScriptedAnswerer, ExpectedBoxThatNeverCameFailsTheTest)
{
    // The failure comes when the answerer ends with an expectation still pending, as it does at
    // the end of this block.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedAnswerer boxes;
            boxes.expect("Comm Port is not responding.", "Communication Error");
        },
        "never came: title \"Communication Error\", text \"Comm Port is not responding.\"");
}

TEST(ScriptedAnswerer, AnswerThatTheBoxDoesNotOfferFails)
{
    // A scripted Yes on an Ok-only box is a failure, yet the call still returns Ok.
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedAnswerer boxes;
            boxes.expect("Notice", "Title", Answer::Yes);
            EXPECT_EQ(MessageBox("Notice", "Title", Icon::Information, Buttons::Ok), Answer::Ok);
        },
        "has no button for the scripted answer Yes");
}

TEST(ScriptedAnswerer, NestedAnswerersTakeOverAndHandBack)
{
    ScriptedAnswerer outer;
    outer.expect("outer", "T");
    {
        ScriptedAnswerer inner;
        inner.expect("inner", "T");
        MessageBox("inner", "T", Icon::None);
        // While inner lives, it is the current answerer and takes the boxes; afterwards outer is
        // current again and takes its own.
        EXPECT_EQ(currentAnswerer(), &inner);
    }
    EXPECT_EQ(currentAnswerer(), &outer);
    MessageBox("outer", "T", Icon::None);
}

TEST(ScriptedAnswerer, CountsBeeps)
{
    ScriptedAnswerer boxes;
    // Beep shows no box; the answerer only counts it.
    Beep();
    Beep();
    EXPECT_EQ(boxes.beeps(), 2);
}

TEST(MessageBoxDeathTest, BoxWithoutAnswererEndsTheTestProgramWithItsText)
{
    // The threadsafe style re-runs the test binary for the death check instead of forking the
    // running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(currentAnswerer(), nullptr);
    // The message must name the missing answerer, then the title, then the text, in that order.
    EXPECT_DEATH(MessageBox("Nobody expects this box", "Lonely", Icon::Warning),
                 "no answerer installed.*Lonely.*Nobody expects this box");
}

// The real dialog: its buttons, default button and the answer each button gives.
struct BoxCase {
    Buttons buttons;
    Answer defaultAnswer;
    QMessageBox::StandardButtons expectedButtons;
    QMessageBox::StandardButton expectedDefault;
};

class RealMessageBox : public ::testing::TestWithParam<BoxCase> {};

TEST_P(RealMessageBox, OffersTheButtonsAndDefaultAndMapsEachClick)
{
    const BoxCase c = GetParam();
    // The text holds a newline and tag-like characters so the test can show they are kept as
    // written.
    const auto box = buildMessageBox("Text\nwith <b>no</b> markup", "Title", Icon::Warning, c.buttons,
                                     c.defaultAnswer, nullptr);
    EXPECT_EQ(box->standardButtons(), c.expectedButtons);
    EXPECT_EQ(box->standardButton(box->defaultButton()), c.expectedDefault);
    EXPECT_EQ(box->text(), "Text\nwith <b>no</b> markup");
    // Plain-text format keeps the tags shown literally instead of rendering them as markup.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_EQ(box->windowTitle(), "Title");
    EXPECT_EQ(box->icon(), QMessageBox::Warning);

    // Every button must map to an answer the button set offers, and that answer must map back to
    // the same standard button.
    for (QAbstractButton* button : box->buttons()) {
        const QMessageBox::StandardButton sb = box->standardButton(button);
        const std::optional<Answer> answer = answerFor(sb);
        ASSERT_TRUE(answer.has_value());
        EXPECT_TRUE(offers(c.buttons, *answer));
        EXPECT_EQ(standardButtonFor(*answer), sb);
    }
}

// The last case gives Ignore as the default, to check that a default other than the first button
// is kept.
INSTANTIATE_TEST_SUITE_P(
    AllButtonSets, RealMessageBox,
    ::testing::Values(BoxCase{Buttons::Ok, Answer::Ok, QMessageBox::Ok, QMessageBox::Ok},
                      BoxCase{Buttons::OkCancel, Answer::Cancel, QMessageBox::Ok | QMessageBox::Cancel,
                              QMessageBox::Cancel},
                      BoxCase{Buttons::YesNo, Answer::No, QMessageBox::Yes | QMessageBox::No, QMessageBox::No},
                      // A default the box does not offer falls back to its first button.
                      BoxCase{Buttons::YesNo, Answer::Ok, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes},
                      BoxCase{Buttons::YesNoCancel, Answer::Cancel,
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Cancel},
                      BoxCase{Buttons::RetryCancel, Answer::Retry, QMessageBox::Retry | QMessageBox::Cancel,
                              QMessageBox::Retry},
                      BoxCase{Buttons::AbortRetryIgnore, Answer::Ignore,
                              QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore, QMessageBox::Ignore}));
