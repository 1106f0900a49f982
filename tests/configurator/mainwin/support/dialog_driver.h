// Answers the program's modal dialogs as a user would: when a dialog of the given
// class comes up, its action runs once the dialog's own event loop is going. The action
// has to end the dialog (a press of Initialize that finds no regulator leaves the
// dialog up): one still open afterwards would wait for a user who never comes, so the
// running test fails and the dialog is rejected.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <map>

namespace mainwin_test {

class DialogDriver : public QObject {
public:
    DialogDriver() { qApp->installEventFilter(this); }
    ~DialogDriver() override { qApp->removeEventFilter(this); }

    // `className` as its meta-object names it ("tarn::link::PasswordDialog").
    void onShow(const char* className, std::function<void(QDialog&)> action) { actions_[className] = std::move(action); }
    int shown(const char* className) const
    {
        const auto it = counts_.find(className);
        return it == counts_.end() ? 0 : it->second;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* dialog = qobject_cast<QDialog*>(watched)) {
                const std::string name = dialog->metaObject()->className();
                const auto it = actions_.find(name);
                if (it != actions_.end()) {
                    ++counts_[name];
                    QPointer<QDialog> guarded(dialog);
                    auto action = it->second;
                    QTimer::singleShot(0, this, [guarded, action, name] {
                        if (guarded)
                            action(*guarded);
                        if (guarded && guarded->isVisible()) {
                            ADD_FAILURE() << name << " stayed open after the test's action";
                            guarded->reject();
                        }
                    });
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::map<std::string, std::function<void(QDialog&)>> actions_;
    std::map<std::string, int> counts_;
};

} // namespace mainwin_test
