// Test helpers for a whole setup wizard on screen: a camera that saves a picture of each
// dialog as it appears, and a user at the keyboard who answers each waited dialog with
// key presses.
#pragma once

#include "setup/dialogs/pool_template.h"
#include "setup/dialogs/wizard_dialog_manager.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <utility>

namespace tarn::setup::testing {

// Saves <prefix><platform>-<n>-<Dialog>.png for every dialog, once, as it shows.
class DialogCamera : public QObject {
public:
    explicit DialogCamera(QString prefix) : m_prefix(std::move(prefix)) {}
    QStringList taken;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void take(dialogs::PoolTemplate* form);
    QString m_prefix;
};

// Answers each waited dialog with key presses, the way a user at the keyboard would.
// The dialog opens with the focus on its first control in tab order; the keys get it.
class KeyboardUser {
public:
    using Keys = std::function<void(QWidget* focus)>;

    explicit KeyboardUser(dialogs::WizardDialogManager& manager);
    void then(const QString& dialog, Keys keys) { m_steps.push_back({dialog, std::move(keys)}); }
    int left() const { return static_cast<int>(m_steps.size()); }

private:
    void step();

    dialogs::WizardDialogManager& m_manager;
    std::deque<std::pair<QString, Keys>> m_steps;
    QTimer m_timer;
};

// The control of the dialog that has the focus: keys go there.
QWidget* Focused(QWidget* start);
void Press(QWidget* start, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

} // namespace tarn::setup::testing
