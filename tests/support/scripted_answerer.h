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
        bool isInput = false;
        QString text; // the prompt of an input box
        QString title;
        Icon icon = Icon::None;
        Buttons buttons = Buttons::Ok;
        Answer defaultAnswer = Answer::Ok;
        QString defaultText;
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
        expected_.push_back({false, text, title, answer, std::nullopt});
        return *this;
    }

    // The next box must be an input box with this prompt and title; it is answered with
    // `reply` (nullopt: the user cancels).
    ScriptedAnswerer& expectInput(const QString& prompt, const QString& title, std::optional<QString> reply)
    {
        expected_.push_back({true, prompt, title, Answer::Ok, std::move(reply)});
        return *this;
    }

    // Fails the running test for every expected box that has not come yet, and forgets
    // them.
    void verify()
    {
        for (const Expected& e : expected_)
            ADD_FAILURE() << "expected " << (e.isInput ? "input" : "message") << " box never came: title \""
                          << e.title.toStdString() << "\", text \"" << e.text.toStdString() << "\"";
        expected_.clear();
    }

    const std::vector<Shown>& shown() const { return shown_; }
    const Shown& last() const { return shown_.back(); }
    bool allShown() const { return expected_.empty(); }
    int beeps() const { return beeps_; }

    Answer answerMessage(const QString& text, const QString& title, Icon icon, Buttons buttons,
                         Answer defaultAnswer) override
    {
        shown_.push_back({false, text, title, icon, buttons, defaultAnswer, {}});
        const std::optional<Expected> e = next(false, text, title);
        if (!e)
            return offers(buttons, defaultAnswer) ? defaultAnswer : firstOffered(buttons);
        if (!offers(buttons, e->answer)) {
            ADD_FAILURE() << "message box \"" << text.toStdString() << "\" has no button for the scripted answer "
                          << answerName(e->answer);
            return firstOffered(buttons);
        }
        return e->answer;
    }

    std::optional<QString> answerInput(const QString& prompt, const QString& title,
                                       const QString& defaultText) override
    {
        shown_.push_back({true, prompt, title, Icon::None, Buttons::OkCancel, Answer::Ok, defaultText});
        const std::optional<Expected> e = next(true, prompt, title);
        if (!e)
            return std::nullopt;
        return e->reply;
    }

    void beep() override { ++beeps_; }

private:
    struct Expected {
        bool isInput;
        QString text;
        QString title;
        Answer answer;
        std::optional<QString> reply;
    };

    std::optional<Expected> next(bool isInput, const QString& text, const QString& title)
    {
        const char* kind = isInput ? "input" : "message";
        if (expected_.empty()) {
            ADD_FAILURE() << "unexpected " << kind << " box: title \"" << title.toStdString() << "\", text \""
                          << text.toStdString() << "\"";
            return std::nullopt;
        }
        Expected e = expected_.front();
        expected_.pop_front();
        if (e.isInput != isInput || e.text != text || e.title != title) {
            ADD_FAILURE() << "a " << kind << " box came up where the test expected a different one\n"
                          << "  expected " << (e.isInput ? "input" : "message") << " box: title \""
                          << e.title.toStdString() << "\", text \"" << e.text.toStdString() << "\"\n"
                          << "  shown    " << kind << " box: title \"" << title.toStdString() << "\", text \""
                          << text.toStdString() << "\"";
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
