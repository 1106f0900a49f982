#pragma once
// "Transferring Hex File": the file being sent and how far the stream is.
#include <QDialog>

class QLabel;
class QProgressBar;

namespace tarn::loader {

class frmProgress : public QDialog {
    Q_OBJECT
public:
    explicit frmProgress(QWidget* mainWindow);

    void start(const QString& fileName, qint64 length, int maximum);
    void setValue(int value);

    QLabel* lblFilename = nullptr;
    QLabel* lblLength = nullptr;
    QProgressBar* Gauge = nullptr;

protected:
    // The stream owns the window's end; closing it by hand would not stop the unit.
    void reject() override {}
};

} // namespace tarn::loader
