/*
 * Refreshes the current wizard page from a progress report. Captions come back from the design
 * text with variables expanded, and the status line tagged 1 takes the reported text. Bars and
 * gauges tagged 1 take the reported position within the range, while those tagged 100 follow the
 * variable their Hint names. The dialog's rules are applied after every control has been
 * refreshed.
 */
#include "setup/dialogs/progress_refresh.h"

#include "setup/dialogs/dialog_rules.h"
#include "setup/dialogs/property_adapters.h"
#include "setup/dialogs/wizard_session.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/integer_text.h"
#include "setup/shell/shell_services.h"

#include <QProgressBar>

#include <limits>

namespace tarn::setup::dialogs {

namespace {

using C = ControlClass;

void refreshFromDesignText(WizardSession& s, PoolTemplate& form, DialogControl& c)
{
    // The design text is looked up by the page's Hint and the control's name, and it is set only
    // when it differs from what the control shows.
    const QString expanded = s.vars().ExpandVariables(s.texts.GetDialogText(form.self().hint, c.name()));
    if (ControlText(c) != expanded)
        SetControlText(c, expanded);
}

// A bar that follows the variable its Hint names, 0 to 100; a value that is no
// integer fills it.
void followVariable(WizardSession& s, QProgressBar* bar, const DialogControl& c)
{
    if (bar->maximum() != 100)
        bar->setMaximum(100);
    if (bar->minimum() != 0)
        bar->setMinimum(0);
    const auto value = ReadScriptInteger(s.vars().ExpandVariables(u'$' + c.hint + u'$'));
    // 150 shows as 100 and -5 as 0; a text that reads as no integer shows the bar full.
    const int position = value ? std::clamp(*value, 0, 100) : bar->maximum();
    if (bar->value() != position)
        bar->setValue(position);
}

int low32(qint64 v)
{
    // Keeps the low 32 bits as a signed int, so a value past the int range wraps, possibly to a
    // negative one.
    return static_cast<int>(static_cast<quint32>(static_cast<quint64>(v)));
}

void progressRule(WizardSession& s, QProgressBar* bar, qint64 position, qint64 maximum, qint64 minimum)
{
    const bool marquee = s.vars().GetExpandedVariable(QStringLiteral("PROGRESSMODE")) == u"MARQUEE";
    if (marquee) {
        // A busy bar: Qt shows a marquee when minimum and maximum are both 0.
        bar->setRange(0, 0);
        return;
    }
    // Values of 2^31 or more are counted in units of 1024: a maximum of 3,000,000,000 becomes
    // 2,929,687, with position and minimum scaled alike to keep their ratio.
    if (maximum >= (qint64(1) << 31)) {
        maximum /= 1024;
        minimum /= 1024;
        position /= 1024;
    }
    const int max = low32(maximum), min = low32(minimum), pos = low32(position);
    if (min > max) { // the bar cannot hold it: show it full
        bar->setValue(bar->maximum());
        return;
    }
    bar->setMaximum(max);
    bar->setMinimum(min);
    bar->setValue(std::clamp(pos, min, max));
}

} // namespace

void RefreshProgressControls(WizardSession& s, const QString& textIn, qint64 position, qint64 maximum, qint64 minimum)
{
    QString text = textIn;
    // This exact text stands for the shell's last stored progress, so text, position and range all
    // come from its snapshot instead of the arguments.
    if (text == u"$QOPF$") {
        const auto stored = s.shell.progress.snapshot();
        text = stored.text;
        position = stored.position;
        maximum = stored.maximum;
        minimum = stored.minimum;
    }
    PoolTemplate* form = s.current();
    // Nothing is refreshed without a current page.
    if (s.currentKey.isEmpty() || !form)
        return;
    for (const auto& owned : form->controls()) {
        DialogControl& c = *owned;
        if (c.name() == u"cmpFormDesigner")
            continue;
        auto* bar = qobject_cast<QProgressBar*>(c.widget());
        switch (c.cls()) {
        case C::Label:
            c.handlers.insert(kOnClick, QStringLiteral("Label1Click"));
            refreshFromDesignText(s, *form, c);
            break;
        case C::Button:
        case C::BitBtn:
        case C::BmpButton:
            c.handlers.insert(kOnClick, QStringLiteral("Button1Click"));
            refreshFromDesignText(s, *form, c);
            break;
        case C::TabSheet:
            refreshFromDesignText(s, *form, c);
            break;
        case C::StaticText:
            // An empty status has nothing new to say: the line keeps what it shows.
            if (c.tag == 1 && !text.isEmpty())
                SetControlText(c, text);
            else if (c.tag == 1)
                break;
            else
                refreshFromDesignText(s, *form, c);
            break;
        case C::ProgressBar:
            if (c.tag == 1)
                progressRule(s, bar, position, maximum, minimum);
            else if (c.tag == 100)
                followVariable(s, bar, c);
            break;
        case C::Gauge:
            if (c.tag == 1) {
                // Unlike a progress bar, a gauge has no marquee mode and no scaling of large
                // values.
                const int max = low32(maximum), min = low32(minimum);
                if (min <= max) {
                    bar->setRange(min, max);
                    bar->setValue(std::clamp(low32(position), min, max));
                } else {
                    bar->setValue(bar->maximum());
                }
            } else if (c.tag == 100) {
                followVariable(s, bar, c);
            }
            break;
        default:
            break;
        }
    }
    ApplyDialogRules(*form);
}

} // namespace tarn::setup::dialogs
