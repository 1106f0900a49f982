// The System Configuration screen's form.
#pragma once

#include "configurator/screens/screen_form.h"

namespace tarn::screens {

class SystemConfigForm : public ScreenForm {
    Q_OBJECT
public:
    explicit SystemConfigForm(QWidget* parent = nullptr);
};

} // namespace tarn::screens
