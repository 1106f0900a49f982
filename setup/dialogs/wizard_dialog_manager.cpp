#include "setup/dialogs/wizard_dialog_manager.h"

#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"
#include "setup/dialogs/dialog_rules.h"
#include "setup/dialogs/feature_tree.h"
#include "setup/dialogs/native_location.h"
#include "setup/dialogs/page_fit.h"
#include "setup/dialogs/progress_refresh.h"
#include "setup/dialogs/vista_glass.h"
#include "setup/dialogs/wizard_session.h"
#include "setup/engine/comma_text.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/script_error.h"
#include "setup/engine/text_lines.h"
#include "setup/engine/translations.h"
#include "setup/forms/form_reader.h"
#include "setup/shell/shell_services.h"

#include <QApplication>
#include <QEventLoop>
#include <QByteArray>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <optional>

namespace tarn::setup::dialogs {

namespace {

// A dialog design file with its pictures; anything larger is no design file of ours.
constexpr qint64 kDesignFileSizeLimit = 64 * 1024 * 1024;

QString nativeFolderWithSlash(const QString& windowsFolder)
{
    QString native = tarn::paths::toNative(windowsFolder);
    return native.endsWith(u'/') ? native : native + u'/';
}

// Where the dialog's client area lies on the screen as the user left it. Positions are
// kept and given as client positions: the frame's size is the window manager's and is
// not known before a window is on screen, so mixing frame and client positions would
// move every dialog by the height of its title bar.
QPoint clientPosition(const PoolTemplate& form)
{
    if (form.windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
        return form.normalGeometry().topLeft();
    return form.geometry().topLeft();
}

} // namespace

WizardDialogManager::WizardDialogManager() = default;

WizardDialogManager::~WizardDialogManager()
{
    if (m_session) {
        RegisterSession(m_session->ctx, nullptr);
        m_session->dialogs.clear();
    }
}

void WizardDialogManager::Attach(EngineContext& context, ShellState& state)
{
    if (m_session)
        RegisterSession(m_session->ctx, nullptr);
    m_session = std::make_unique<WizardSession>(context, state);
    RegisterSession(context, m_session.get());
    AddDialogCommands(context.commands);
}

void WizardDialogManager::InitDialogs(const QString& supportFolder)
{
    WizardSession& s = *m_session;
    s.dialogFolder = supportFolder.endsWith(u'\\') ? supportFolder : supportFolder + u'\\';
    s.dialogFolderNative = nativeFolderWithSlash(supportFolder);
    s.centre = true;
    s.dialogs.clear();
    s.currentKey.clear();
    s.shell.progress.clearCancel();
    // The component lists start afresh (sizes excepted, which begin with the
    // script's own list); the predefined component is always there.
    ComponentModel& m = s.shell.components;
    const QStringList sizes = m.ComponentSizes.isEmpty() ? s.ctx.lists.ComponentSizes : m.ComponentSizes;
    m.clear();
    m.ComponentSizes = sizes;
    m.define(kPredefinedComponent, true);
    m.ComponentDescriptions.append(QString());
}

qintptr WizardDialogManager::LoadDialog(const QString& key, const QString& designFile)
{
    WizardSession& s = *m_session;
    const QString native = tarn::paths::toNative(designFile);
    const QString name = QFileInfo(native).fileName();
    // Read through its folder's handle, only a regular file: the support folder may lie
    // below a machine root that another account owns.
    const std::optional<QByteArray> design = tarn::paths::ReadWholeFileAt(native, kDesignFileSizeLimit, nullptr);
    if (!design)
        throw ScriptError(QStringLiteral("Unable to read the dialog design file ") + name);
    const forms::FormReadResult read = forms::ReadDesignFile(*design);
    if (!read.root)
        throw ScriptError(QStringLiteral("The dialog design file ") + name + QStringLiteral(" is damaged: ") + read.error);

    // A reloaded key frees its old form first.
    const QString upper = key.toUpper();
    if (auto it = s.dialogs.find(upper); it != s.dialogs.end()) {
        it->second->hide();
        it->second.reset();
        QCoreApplication::processEvents();
    }
    QString error;
    std::unique_ptr<PoolTemplate> form = PoolTemplate::FromForm(s, *read.root, name, &error);
    if (!form)
        throw ScriptError(QStringLiteral("The dialog design file ") + name + QStringLiteral(" cannot be used: ") + error);

    // The rule file lies beside it; a dialog without one has no rules. One that is
    // there but cannot be read stops the setup like a broken design file.
    bool noRules = false;
    const std::optional<QByteArray> rules =
        tarn::paths::ReadWholeFileAt(native + QStringLiteral(".vaqf"), kAnsiTextFileSizeLimit, nullptr, &noRules);
    if (!rules && !noRules)
        throw ScriptError(QStringLiteral("Unable to read the dialog rule file ") + name + QStringLiteral(".vaqf"));
    if (rules)
        form->ruleLines = FromCommaText(ToCommaText(SplitTextLines(*rules, TextEncoding::Ansi)));
    const qintptr handle = s.silent() ? 0 : form->windowHandle();
    s.dialogs[upper] = std::move(form);
    return handle;
}

void WizardDialogManager::present(PoolTemplate& form)
{
    WizardSession& s = *m_session;
    if (s.minimisedToTray) {
        s.waitingForTray = &form;
        return;
    }
    form.show();
    form.raise();
    form.activateWindow();
    s.setCurrentWindow(form.windowHandle());
    QCoreApplication::processEvents();
}

void WizardDialogManager::showStep(PoolTemplate& form, bool)
{
    WizardSession& s = *m_session;
    form.closePermission = false;
    present(form);
    if (s.shown && s.shown != &form) {
        PoolTemplate* previous = s.shown;
        previous->closePermission = true;
        previous->hide();
        if (s.released && s.released != &form)
            s.released->hide();
        QCoreApplication::processEvents();
    }
    s.shown = &form;
    present(form);
}

bool WizardDialogManager::ShowDialog(const QString& key, QString* customText, bool wait, qintptr* result)
{
    WizardSession& s = *m_session;
    s.shell.progress.clearCancel();
    s.currentKey = key;
    if (s.silent()) {
        *result = 6;
        return true;
    }
    PoolTemplate* form = s.find(key);
    if (!form)
        return false;
    const bool wasVisible = form->isVisible();
    // A dialog opens at its designed size, whatever the user did to it before.
    if (form->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        form->setWindowState(form->windowState() & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    form->applyFrame();
    // The frame the window manager drew around the page on screen, for the pages to come.
    // Read while the window manager was still framing the page (a busy machine), the frame
    // can come out smaller than the page itself: such a reading is not kept.
    if (s.shown && s.shown->isVisible() && s.shown->frameGeometry() != s.shown->geometry()) {
        const QRect outer = s.shown->frameGeometry(), inner = s.shown->geometry();
        const QMargins measured(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                                outer.bottom() - inner.bottom());
        if (measured.left() >= 0 && measured.top() >= 0 && measured.right() >= 0 && measured.bottom() >= 0)
            s.frame = measured;
    }
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QMargins frame = s.frame.value_or(EstimatedFrame());
    if (FitPageInto(*form, frame, area.size()))
        ShowNativeLocations(s, *form);

    // Dialogs of one size open where the user left the previous one; a dialog of
    // another size is centred and becomes the new reference.
    if (!s.centre && (form->width() != s.lastSize.width() || form->height() != s.lastSize.height()))
        s.centre = true;
    if (s.centre) {
        form->setGeometry(CentredInArea(form->size(), frame, area));
        s.lastSize = form->size();
    } else {
        form->setGeometry(QRect(s.lastPosition, form->size()));
    }
    s.centre = false;
    s.shell.progress.clearCancel();

    if (wait) {
        form->result = -1;
        showStep(*form, wasVisible);
        QPointer<PoolTemplate> guard(form);
        while (guard && guard->result == -1)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!guard)
            return false;
        *result = form->result;
        if (customText)
            *customText = form->result == 8 ? form->customResult : QString();
        s.currentKey.clear();
    } else {
        *result = form->windowHandle();
        showStep(*form, wasVisible);
    }
    s.lastPosition = clientPosition(*form);
    return true;
}

void WizardDialogManager::HideDialog(const QString& key)
{
    HideDialogs(*m_session, key);
}

void HideDialogs(WizardSession& s, const QString& key)
{
    for (const QString& k : {s.currentKey, key}) {
        PoolTemplate* form = s.find(k);
        if (!form)
            continue;
        form->closePermission = true;
        form->hide();
        s.setCurrentWindow(0);
        if (s.shown)
            s.shown->hide();
        if (s.released)
            s.released->hide();
        QCoreApplication::processEvents();
        if (s.shown == form)
            s.shown = nullptr;
        s.currentKey.clear();
        s.lastPosition = clientPosition(*form);
    }
}

void WizardDialogManager::RefreshProgressDialog(const QString& text, bool, qint64 position, qint64 maximum,
                                                qint64 minimum)
{
    if (m_session && !m_session->silent())
        RefreshProgressControls(*m_session, text, position, maximum, minimum);
}

void WizardDialogManager::FreeDialogs()
{
    if (!m_session)
        return;
    WizardSession& s = *m_session;
    s.hideTray();
    s.dialogs.clear();
    s.texts.ClearDialogTexts();
    s.currentKey.clear();
    s.hasReleaseKey = false;
}

} // namespace tarn::setup::dialogs
