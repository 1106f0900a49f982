// The Setting Adjustments screen's form.
#pragma once

#include "configurator/screens/screen_form.h"

namespace tarn::screens {

class AdjustmentsForm : public ScreenForm {
    Q_OBJECT
public:
    explicit AdjustmentsForm(QWidget* parent = nullptr);
};

} // namespace tarn::screens
