/*
 * Holds the wizard state for one run and links it to its engine context through one map for the
 * whole process. The accessors read the setting, variable or window through ctx rather than
 * storing copies. Dialogs are found by upper-case key, and a native window handle is traced back
 * to its dialog. The tray icon is made lazily and brings the wizard back when clicked.
 */
#include "setup/dialogs/wizard_session.h"

#include "setup/dialogs/dialog_handlers.h"

#include "setup/engine/engine_context.h"
#include "setup/shell/shell_services.h"

#include <QApplication>
#include <QHash>
#include <QStyle>

namespace tarn::setup::dialogs {

namespace {

QHash<const EngineContext*, WizardSession*>& sessions()
{
    // Keyed by the context's address and holding raw pointers, so a session must be unregistered
    // before it is destroyed; the dialog manager's destructor and Attach do this.
    static QHash<const EngineContext*, WizardSession*> map;
    return map;
}

} // namespace

WizardSession::WizardSession(EngineContext& context, ShellState& shellState) : ctx(context), shell(shellState) {}

WizardSession::~WizardSession() = default;

ScriptVariables& WizardSession::vars()
{
    return ctx.ScriptVariables;
}

bool WizardSession::silent() const
{
    return ctx.run.SilentMode;
}

QString WizardSession::language() const
{
    return ctx.ScriptVariables.GetExpandedVariable(QStringLiteral("LANGUAGE"));
}

const Translations* WizardSession::activeTranslation() const
{
    // An empty expanded LANGUAGE means no translation; any non-empty value gives the context's
    // single translation table.
    return language().isEmpty() ? nullptr : &ctx.translations;
}

PoolTemplate* WizardSession::find(const QString& key) const
{
    // The key is upper-cased here as in LoadDialog, so "Welcome" and "WELCOME" find the same
    // dialog.
    const auto it = dialogs.find(key.toUpper());
    return it == dialogs.end() ? nullptr : it->second.get();
}

QSystemTrayIcon& WizardSession::tray()
{
    if (!m_tray) {
        m_tray = std::make_unique<QSystemTrayIcon>();
        m_tray->setIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
        // A click on the icon brings the wizard back.
        QObject::connect(m_tray.get(), &QSystemTrayIcon::activated, m_tray.get(), [this] { RestoreFromTray(*this); });
    }
    return *m_tray;
}

void WizardSession::hideTray()
{
    if (m_tray)
        m_tray->hide();
}

PoolTemplate* WizardSession::dialogOfWindow(qintptr window) const
{
    if (window == 0)
        return nullptr;
    for (const auto& [key, form] : dialogs)
        if (form && form->testAttribute(Qt::WA_WState_Created) && static_cast<qintptr>(form->winId()) == window)
            return form.get();
    return nullptr;
}

void WizardSession::setCurrentWindow(qintptr window)
{
    ctx.CurrentDialogWindow = window;
}

WizardSession* SessionOf(const EngineContext& context)
{
    return sessions().value(&context, nullptr);
}

void RegisterSession(const EngineContext& context, WizardSession* session)
{
    if (session)
        sessions().insert(&context, session);
    else
        sessions().remove(&context);
}

} // namespace tarn::setup::dialogs
