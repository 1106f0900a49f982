// The Control Gain screen's form.
#pragma once

#include "configurator/screens/screen_form.h"

namespace tarn::screens {

class ControlGainForm : public ScreenForm {
    Q_OBJECT
public:
    explicit ControlGainForm(QWidget* parent = nullptr);
};

} // namespace tarn::screens
