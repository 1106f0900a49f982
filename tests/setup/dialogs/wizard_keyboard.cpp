#include "tests/setup/dialogs/wizard_keyboard.h"

#include "setup/dialogs/wizard_session.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <climits>

namespace tarn::setup::testing {

using dialogs::PoolTemplate;

bool DialogCamera::eventFilter(QObject* watched, QEvent* event)
{
    auto* form = qobject_cast<PoolTemplate*>(watched);
    if (form && event->type() == QEvent::Show) {
        QTimer::singleShot(0, form, [this, form] { take(form); });
        take(form);
    }
    return false;
}

void DialogCamera::take(PoolTemplate* form)
{
    const QString name = form->self().hint.section(u'.', 0, 0);
    if (taken.contains(name))
        return;
    taken << name;
    const QString file = m_prefix + QGuiApplication::platformName() + QStringLiteral("-") + QString::number(taken.size())
        + u'-' + name + QStringLiteral(".png");
    EXPECT_TRUE(form->grab().save(file)) << file.toStdString();
}

KeyboardUser::KeyboardUser(dialogs::WizardDialogManager& manager) : m_manager(manager)
{
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { step(); });
    m_timer.start();
}

void KeyboardUser::step()
{
    dialogs::WizardSession* s = m_manager.session();
    PoolTemplate* form = s ? s->current() : nullptr;
    if (!form || !form->isVisible() || form->result != -1 || s->shown != form)
        return;
    if (m_steps.empty()) {
        ADD_FAILURE() << "no keys for the dialog " << form->self().hint.toStdString();
        form->result = 2; // cancelled, so that the run ends instead of waiting for keys
        return;
    }
    auto [name, keys] = std::move(m_steps.front());
    m_steps.pop_front();
    EXPECT_EQ(form->self().hint, name + ".dfm");
    QWidget* first = nullptr;
    int lowest = INT_MAX;
    for (const auto& c : form->controls())
        if (c->widget() && c->onDialog() && c->tabOrder >= 0 && c->tabOrder < lowest && c->widget()->isEnabled()
            && c->widget()->isVisibleTo(form) && (c->widget()->focusPolicy() & Qt::TabFocus)) {
            lowest = c->tabOrder;
            first = c->widget();
        }
    form->activateWindow();
    // Keys that move the focus between controls (arrows among radio buttons) need the
    // window to be the active one.
    (void)QTest::qWaitForWindowActive(form, 2000);
    // The page itself put the focus there; the keys go where a user's would.
    EXPECT_EQ(form->focusWidget(), first) << name.toStdString() << ": the focus is on "
                                          << (form->focusWidget() ? form->focusWidget()->objectName().toStdString() : "nothing");
    if (first && form->focusWidget() != first)
        first->setFocus(Qt::TabFocusReason);
    keys(first);
    if (form->result == -1) {
        ADD_FAILURE() << "the keys did not end the dialog " << name.toStdString();
        form->result = 2; // cancelled, so that the run ends instead of waiting for keys
    }
}

QWidget* Focused(QWidget* start)
{
    QWidget* w = start->window()->focusWidget();
    return w ? w : start;
}

void Press(QWidget* start, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(Focused(start), key, modifiers);
}

} // namespace tarn::setup::testing
