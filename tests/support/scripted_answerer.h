// For tests only (needs GoogleTest): answers the boxes that the code under test shows,
// in the order the test expects them, and fails the running test on any other box.
//
//   tarn::ui::ScriptedAnswerer boxes;
//   boxes.expect("Comm Port is not responding.", "Communication Error", Answer::Ok);
//   ...code under test...
//   // leaving the scope fails the test if an expected box never came
#pragma once

#include "platform/ui/message_box.h"

#include <gtest/gtest.h>

#include <QString>

#include <deque>
#include <optional>
#include <vector>

namespace tarn::ui {

inline const char* answerName(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return "Ok";
    case Answer::Cancel:
        return "Cancel";
    case Answer::Yes:
        return "Yes";
    case Answer::No:
        return "No";
    case Answer::Retry:
        return "Retry";
    case Answer::Abort:
        return "Abort";
    case Answer::Ignore:
        return "Ignore";
    }
    return "?";
}

class ScriptedAnswerer : public BoxAnswerer {
public:
    // One box as the code showed it.
    struct Shown {
        QString text;
        QString title;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        Answer defaultAnswer = Answer::Ok;
    };

    ScriptedAnswerer() : previous_(installAnswerer(this)) {}

    ~ScriptedAnswerer() override
    {
        installAnswerer(previous_);
        verify();
    }

    ScriptedAnswerer(const ScriptedAnswerer&) = delete;
    ScriptedAnswerer& operator=(const ScriptedAnswerer&) = delete;

    // The next box must be a message box with exactly this text and title; it is
    // answered with `answer`, which must be one of its buttons.
    ScriptedAnswerer& expect(const QString& text, const QString& title, Answer answer = Answer::Ok)
    {
        expected_.push_back({text, title, answer});
        return *this;
    }

    // Fails the running test for every expected box that has not come yet, and forgets
    // them.
    void verify()
    {
        for (const Expected& e : expected_)
            ADD_FAILURE() << "expected message box never came: title \"" << e.title.toStdString() << "\", text \""
                          << e.text.toStdString() << "\"";
        expected_.clear();
    }

    const std::vector<Shown>& shown() const { return shown_; }
    const Shown& last() const { return shown_.back(); }
    bool allShown() const { return expected_.empty(); }
    int beeps() const { return beeps_; }

    Answer answerMessage(const QString& text, const QString& title, Icon icon, Buttons buttons,
                         Answer defaultAnswer) override
    {
        shown_.push_back({text, title, icon, buttons, defaultAnswer});
        const std::optional<Expected> e = next(text, title);
        if (!e)
            return offers(buttons, defaultAnswer) ? defaultAnswer : firstOffered(buttons);
        if (!offers(buttons, e->answer)) {
            ADD_FAILURE() << "message box \"" << text.toStdString() << "\" has no button for the scripted answer "
                          << answerName(e->answer);
            return firstOffered(buttons);
        }
        return e->answer;
    }

    void beep() override { ++beeps_; }

private:
    struct Expected {
        QString text;
        QString title;
        Answer answer;
    };

    std::optional<Expected> next(const QString& text, const QString& title)
    {
        if (expected_.empty()) {
            ADD_FAILURE() << "unexpected message box: title \"" << title.toStdString() << "\", text \""
                          << text.toStdString() << "\"";
            return std::nullopt;
        }
        Expected e = expected_.front();
        expected_.pop_front();
        if (e.text != text || e.title != title) {
            ADD_FAILURE() << "a message box came up where the test expected a different one\n"
                          << "  expected: title \"" << e.title.toStdString() << "\", text \""
                          << e.text.toStdString() << "\"\n"
                          << "  shown:    title \"" << title.toStdString() << "\", text \"" << text.toStdString()
                          << "\"";
            return std::nullopt;
        }
        return e;
    }

    static Answer firstOffered(Buttons buttons)
    {
        for (Answer a : {Answer::Ok, Answer::Yes, Answer::Retry, Answer::Abort})
            if (offers(buttons, a))
                return a;
        return Answer::Ok;
    }

    BoxAnswerer* previous_;
    std::deque<Expected> expected_;
    std::vector<Shown> shown_;
    int beeps_ = 0;
};

} // namespace tarn::ui
