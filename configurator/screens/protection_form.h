// The Protection Settings screen's form.
#pragma once

#include "configurator/screens/screen_form.h"

namespace tarn::screens {

class ProtectionForm : public ScreenForm {
    Q_OBJECT
public:
    explicit ProtectionForm(QWidget* parent = nullptr);
};

} // namespace tarn::screens
