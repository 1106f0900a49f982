/*
 * Puts a placeholder-coloured one-line note beneath controls that show a drive-letter path, giving
 * where that path lies natively. ShowNativeLocations picks edit boxes tagged 2 and labels or
 * static texts containing the expanded TARGETDIR. showNote places each note, noteOf keeps one
 * label per control by object name, and roomFor hides the note where it would overlap the page.
 * Each edit box is connected to textChanged only once, marked by a dynamic property.
 */
#include "setup/dialogs/native_location.h"

#include "platform/paths/paths.h"
#include "setup/dialogs/dialog_control.h"
#include "setup/dialogs/pool_template.h"
#include "setup/dialogs/property_adapters.h"
#include "setup/dialogs/wizard_session.h"
#include "setup/engine/engine_context.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>

namespace tarn::setup::dialogs {

namespace {

const QString kNotePrefix = QStringLiteral("nativeLocationOf_");
const char* const kFollowedProperty = "tarnNativeLocationFollowed";

bool looksLikeDrivePath(const QString& path)
{
    // Needs a letter, a colon and a backslash: "C:\Temp" passes, while "C:" (too short) and
    // "C:/Temp" do not.
    return path.size() >= 3 && path.at(0).isLetter() && path.at(1) == u':' && path.at(2) == u'\\';
}

// Nothing of the page may lie where the note would go.
bool roomFor(const QWidget* note, const QRect& place)
{
    const QWidget* parent = note->parentWidget();
    // The note must lie wholly within the parent's contents; any visible, non-window sibling
    // crossing that place blocks it, while hidden siblings do not count.
    if (!parent->contentsRect().contains(place))
        return false;
    for (const QObject* child : parent->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(child);
        if (sibling && sibling != note && !sibling->isHidden() && !sibling->isWindow()
            && sibling->geometry().intersects(place))
            return false;
    }
    return true;
}

QLabel* noteOf(DialogControl& control)
{
    QWidget* parent = control.widget()->parentWidget();
    const QString name = kNotePrefix + control.name();
    // Found among the parent's direct children by name, so later calls reuse the label the first
    // call made.
    if (auto* found = parent->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly))
        return found;
    auto* note = new QLabel(parent);
    note->setObjectName(name);
    note->setTextFormat(Qt::PlainText);
    note->setForegroundRole(QPalette::PlaceholderText);
    return note;
}

void showNote(DialogControl& control, const QString& windowsPath)
{
    QWidget* shown = control.widget();
    QLabel* note = noteOf(control);
    const QString text = NativeLocationText(windowsPath);
    // Same left edge and width as the control, starting 3 pixels below its bottom edge, one text
    // line plus 2 pixels tall.
    const QRect place(shown->x(), shown->geometry().bottom() + 3, shown->width(), note->fontMetrics().height() + 2);
    note->setGeometry(place);
    // A pixel to spare: at a fractional scale the text's width rounds up when shown.
    note->setText(note->fontMetrics().elidedText(text, Qt::ElideMiddle, place.width() - 1));
    note->setToolTip(text);
    // The label is hidden, not deleted, when there is no text, the control is hidden or there is
    // no room.
    note->setVisible(!text.isEmpty() && !shown->isHidden() && roomFor(note, place));
}

} // namespace

QString NativeLocationText(const QString& windowsPath)
{
    if (!looksLikeDrivePath(windowsPath))
        return {};
    const QString native = tarn::paths::toNative(windowsPath);
    return native.isEmpty() ? QString() : QStringLiteral("On disk: %1").arg(native);
}

void ShowNativeLocations(WizardSession& s, PoolTemplate& form)
{
    const QString target = s.vars().GetExpandedVariable(QStringLiteral("TARGETDIR"));
    for (const auto& c : form.controls()) {
        if (!c->widget() || !c->widget()->parentWidget())
            continue;
        if (c->is(ControlClass::Edit) && c->tag == 2) {
            auto* edit = static_cast<QLineEdit*>(c->widget());
            showNote(*c, edit->text());
            if (!edit->property(kFollowedProperty).toBool()) {
                edit->setProperty(kFollowedProperty, true);
                DialogControl* control = c.get();
                QObject::connect(edit, &QLineEdit::textChanged, edit,
                                 [control](const QString& text) { showNote(*control, text); });
            }
        } else if ((c->is(ControlClass::Label) || c->is(ControlClass::StaticText)) && looksLikeDrivePath(target)
                   && ControlText(*c).contains(target, Qt::CaseInsensitive)) {
            showNote(*c, target);
        }
    }
}

} // namespace tarn::setup::dialogs
