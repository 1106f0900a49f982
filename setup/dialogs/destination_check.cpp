/*
 * Checks the destination folder boxes of a wizard page before it moves on: a typed folder passes
 * only as a drive-letter path that the machine-root rule also accepts, and the first box that
 * fails gets a warning and the focus.
 */
#include "setup/dialogs/destination_check.h"

#include "platform/installer/root_boundary.h"
#include "platform/ui/message_box.h"
#include "setup/dialogs/dialog_control.h"
#include "setup/dialogs/pool_template.h"
#include "setup/dialogs/wizard_session.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/language_file.h"

#include <QLineEdit>

namespace tarn::setup::dialogs {

namespace {

// "C:\..." and no other form: a path relative to the current folder, or a native path,
// would land wherever this run's current drive and folder happen to be.
bool isFullWindowsPath(const QString& path)
{
    // The drive letter must be ASCII; C:\Apps passes all three tests, while C:Apps or a path
    // starting with two backslashes fails.
    return path.size() >= 3 && path.at(0).isLetter() && path.at(0).unicode() < 128 && path.at(1) == u':'
           && path.at(2) == u'\\';
}

} // namespace

QString WhyDestinationRefused(const QString& typedFolder)
{
    const QString folder = typedFolder.trimmed();
    if (!isFullWindowsPath(folder))
        return QStringLiteral("%1 is no Windows folder path with a drive letter (C:\\...)")
            .arg(folder.isEmpty() ? QStringLiteral("an empty text") : folder);
    // An empty answer from the root rule means the folder is accepted.
    return tarn::installer::WhyOutsideMachineRoot(folder);
}

bool RefuseUnusableDestination(PoolTemplate& form)
{
    for (const auto& c : form.controls()) {
        // Only visible edit boxes with Tag 2 count, so boxes on hidden parts of the page never
        // block Next.
        if (!c->is(ControlClass::Edit) || c->tag != 2 || !c->widget() || !c->widget()->isVisible())
            continue;
        auto* edit = static_cast<QLineEdit*>(c->widget());
        const QString why = WhyDestinationRefused(edit->text());
        if (why.isEmpty())
            continue;
        WizardSession& s = form.session();
        tarn::ui::MessageBox(QStringLiteral("Setup cannot install into this folder: %1. Choose another folder.").arg(why),
                             GetWizardCaption(s.ctx.wizardTitle, s.ctx.wizardTitleOnly), tarn::ui::Icon::Warning);
        edit->setFocus(Qt::OtherFocusReason);
        return true;
    }
    return false;
}

} // namespace tarn::setup::dialogs
