/*
 * Builds the record of one dialog control from its form, design-time class and name, Qt widget and
 * parent control; a null parent marks a control that lies directly on the dialog.
 */
#include "setup/dialogs/dialog_control.h"

namespace tarn::setup::dialogs {

DialogControl::DialogControl(PoolTemplate* form, ControlClass cls, QString className, QString name, QWidget* widget,
                             DialogControl* parent)
    : m_form(form)
    , m_class(cls)
    , m_className(std::move(className))
    , m_name(std::move(name))
    , m_widget(widget)
    , m_parent(parent)
{
}

} // namespace tarn::setup::dialogs
