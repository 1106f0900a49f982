// Help > About: the product, its version and whom to contact. Right-dragging over the
// version with Ctrl and Alt held shows the full version text until the box is
// activated again.
#pragma once

#include "configurator/mainwin/build_info.h"

#include <QDialog>

#include <optional>

class QLabel;
class QPushButton;

namespace tarn::mainwin {

// The version text the label shows for a mouse move with these buttons and keys held;
// nothing when the move changes nothing.
std::optional<QString> VersionTextForMouseMove(const BuildInfoTexts& info, Qt::MouseButtons buttons,
                                               Qt::KeyboardModifiers modifiers);

class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(const BuildInfoTexts& info, QWidget* mainWindow = nullptr);
    QLabel* versionLabel() const { return version_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BuildInfoTexts info_;
    QLabel* version_ = nullptr;
    QPushButton* ok_ = nullptr;
};

} // namespace tarn::mainwin
