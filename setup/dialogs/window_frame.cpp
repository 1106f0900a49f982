/*
 * Turns a form's border properties from the design file into window flags and a resize rule, and
 * picks the push button that Enter or Escape triggers. Both read string properties kept in each
 * control's extra map by upper-case name. FrameOf starts from a titled dialog without a close
 * button and adds minimise and maximise hints by style. ButtonForKey tries the focused button
 * first for Enter, then scans the controls in order for the matching marker.
 */
#include "setup/dialogs/window_frame.h"

#include "setup/dialogs/pool_template.h"

#include <QAbstractButton>

namespace tarn::setup::dialogs {

namespace {

QString extraText(const DialogControl& c, const char* upperName)
{
    // A missing property gives an empty string, because value() returns a default-constructed
    // pair.
    return c.extra.value(QString::fromLatin1(upperName)).second;
}

bool isPushButton(const DialogControl& c)
{
    return c.is(ControlClass::Button) || c.is(ControlClass::BitBtn) || c.is(ControlClass::BmpButton);
}

bool answers(const DialogControl& c, const PoolTemplate& form)
{
    QWidget* w = c.widget();
    // A button answers only when it has a widget, is enabled and would be visible with the form,
    // so hidden or disabled buttons are skipped.
    return w && w->isEnabled() && w->isVisibleTo(&form);
}

} // namespace

WindowFrame FrameOf(const DialogControl& form)
{
    const QString style = extraText(form, "BORDERSTYLE").trimmed().toLower();
    const QString iconsText = extraText(form, "BORDERICONS");
    // The class library's default icons, when the design file names none.
    const QString icons = iconsText.isEmpty() ? QStringLiteral("[biSystemMenu,biMinimize,biMaximize]") : iconsText;
    // This is a case-insensitive substring test, so "[biSystemMenu,biMaximize]" turns maximise on.
    const bool maximise = icons.contains(QLatin1String("biMaximize"), Qt::CaseInsensitive);

    WindowFrame frame;
    frame.flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    // bsNone returns here, with no title bar and no minimise button.
    if (style == u"bsnone") {
        frame.flags = Qt::Dialog | Qt::FramelessWindowHint;
        return frame;
    }
    // A dialog keeps its minimise button whatever its style: minimising is how the
    // wizard goes to the notification area.
    frame.flags |= Qt::WindowMinimizeButtonHint;
    if (style == u"bssizeable" || style == u"bssizetoolwin") {
        frame.fixedSize = false;
        // Only bsSizeable can get a maximise button; bsSizeToolWin can be resized but never
        // maximised.
        if (maximise && style == u"bssizeable")
            frame.flags |= Qt::WindowMaximizeButtonHint;
    } else if (style == u"bssingle") {
        if (maximise)
            frame.flags |= Qt::WindowMaximizeButtonHint;
    }
    // bsDialog, bsToolWindow and anything unknown: a fixed dialog frame.
    return frame;
}

QAbstractButton* ButtonForKey(const PoolTemplate& form, int key)
{
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!enter && key != Qt::Key_Escape)
        return nullptr;
    if (enter) {
        const DialogControl* focused = form.controlOf(form.focusWidget());
        // Enter on a focused push button presses that button, not the default one.
        if (focused && isPushButton(*focused) && answers(*focused, form))
            return static_cast<QAbstractButton*>(focused->widget());
    }
    const char* marker = enter ? "DEFAULT" : "CANCEL";
    // When several buttons carry the marker, the first one in controls() order that answers wins.
    for (const auto& c : form.controls())
        if (isPushButton(*c) && extraText(*c, marker).compare(QLatin1String("True"), Qt::CaseInsensitive) == 0
            && answers(*c, form))
            return static_cast<QAbstractButton*>(c->widget());
    return nullptr;
}

} // namespace tarn::setup::dialogs
