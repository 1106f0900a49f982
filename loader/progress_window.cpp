/*
 * Shows the modal "Transferring Hex File" window that ProgrammingFlow opens around the record
 * stream. start() fills in the file name and length and sets the gauge range to the record count,
 * and setValue() is then called once for each record sent. reject() is overridden to do nothing,
 * so Escape or the close button cannot end the window.
 */
#include "loader/progress_window.h"

#include "loader/center_form.h"
#include "platform/ui/form_style.h"

#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace tarn::loader {

frmProgress::frmProgress(QWidget* mainWindow)
    : QDialog(mainWindow)
{
    setWindowTitle(QStringLiteral("Transferring Hex File"));
    tarn::ui::UseFormFont(*this);
    // Application-modal, so no other window of the program takes input while records are being
    // streamed.
    setWindowModality(Qt::ApplicationModal);
    lblFilename = new QLabel;
    lblLength = new QLabel;
    Gauge = new QProgressBar;
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("File Name : "), lblFilename);
    form->addRow(QStringLiteral("File Length : "), lblLength);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Gauge);
}

void frmProgress::start(const QString& fileName, qint64 length, int maximum)
{
    lblFilename->setText(fileName);
    lblLength->setText(QString::number(length));
    // The range runs from 0 to the record count; the stream sets the value to record number i+1,
    // so the last record fills the gauge.
    Gauge->setRange(0, maximum);
    Gauge->setValue(0);
    adjustSize();
    CenterForm(this, parentWidget());
}

void frmProgress::setValue(int value)
{
    Gauge->setValue(value);
}

} // namespace tarn::loader
