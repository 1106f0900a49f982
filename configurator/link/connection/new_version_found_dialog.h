// The notice "Tarn Q750 New Version Found": the regulator asks for newer PC software.
#pragma once

#include <QDialog>

class QLabel;

namespace tarn::link {

class NewVersionFoundDialog : public QDialog {
    Q_OBJECT
public:
    NewVersionFoundDialog(const QString& firmwareVersion, QWidget* mainWindow = nullptr);

    QLabel* versionLabel() const { return version_; }

private:
    QLabel* version_ = nullptr;
};

} // namespace tarn::link
