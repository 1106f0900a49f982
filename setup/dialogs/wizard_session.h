// The state of the wizard dialogs for one run: the loaded dialogs by key, the dialog
// folder, the current and shown dialog, the position memory, the tray state, the
// recorded design texts and the preparing flag. The dialog manager, the binding, the
// handlers, the rules and the dialog commands share one instance.
#pragma once

#include "setup/dialogs/dialog_rules.h"
#include "setup/dialogs/dialog_texts.h"
#include "setup/dialogs/pool_template.h"

#include <QMargins>
#include <QPointer>
#include <QSystemTrayIcon>

#include <map>
#include <memory>
#include <optional>

namespace tarn::setup {
struct EngineContext;
struct ShellState;
class ScriptVariables;
struct Translations;
} // namespace tarn::setup

namespace tarn::setup::dialogs {

class WizardSession {
public:
    WizardSession(EngineContext& context, ShellState& shell);
    ~WizardSession();

    EngineContext& ctx;
    ShellState& shell;

    ScriptVariables& vars();
    bool silent() const;
    // The translation tables while LANGUAGE is not empty, else null.
    const Translations* activeTranslation() const;
    QString language() const;

    // Dialogs by upper-case key.
    std::map<QString, std::unique_ptr<PoolTemplate>> dialogs;
    PoolTemplate* find(const QString& key) const;
    PoolTemplate* current() const { return find(currentKey); }

    QString dialogFolder;       // Windows form, with trailing backslash
    QString dialogFolderNative; // with trailing slash
    QString currentKey;
    QPointer<PoolTemplate> shown;
    QPointer<PoolTemplate> released;
    QPointer<PoolTemplate> waitingForTray;
    bool minimisedToTray = false;
    QPoint lastPosition;
    QSize lastSize;
    bool centre = true;
    // The window manager's frame around a page, as the last page shown had it.
    std::optional<QMargins> frame;
    QString releaseKey; // the dialog to release before the next one is prepared
    bool hasReleaseKey = false;

    DialogTextTable texts;
    bool preparing = false;
    RuleNesting ruleNesting;

    // The notification-area icon, made on first use.
    QSystemTrayIcon& tray();
    bool trayVisible() const { return m_tray && m_tray->isVisible(); }
    void hideTray();

    // Meta refresh waiting in a dialog's timer.
    QString metaTarget;
    QString metaViewerFile;
    QPointer<QWidget> metaViewer;

    // The setup program's window (CurrentDialogWindow) as a widget, if it is one of
    // the dialogs.
    PoolTemplate* dialogOfWindow(qintptr window) const;
    void setCurrentWindow(qintptr window);

private:
    std::unique_ptr<QSystemTrayIcon> m_tray;
};

// The session that belongs to a run, registered by the dialog manager; null when the
// run has none (the dialog commands then report that they are not available).
WizardSession* SessionOf(const EngineContext& context);
void RegisterSession(const EngineContext& context, WizardSession* session);

} // namespace tarn::setup::dialogs
