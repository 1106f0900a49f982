// The splash shown while the program starts: the product's names and version. It
// closes itself after two seconds.
#pragma once

#include "configurator/mainwin/build_info.h"

#include <QDialog>

class QLabel;
class QTimer;

namespace tarn::mainwin {

class Splash : public QDialog {
    Q_OBJECT
public:
    static constexpr int ShowMs = 2000;
    explicit Splash(const BuildInfoTexts& info, QWidget* parent = nullptr);
    QLabel* versionLabel() const { return version_; }
    QTimer* timer() const { return timer_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLabel* version_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace tarn::mainwin
