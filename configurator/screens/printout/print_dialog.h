// "Print TarnQ750 Settings File": a maximized preview of the print-out with Print Setup,
// Print, Save and Close. A thin Qt form over PrintDialogController.
#pragma once

#include "configurator/screens/printout/print_dialog_controller.h"

#include <QDialog>
#include <QPointer>
#include <QPrinter>

class QLabel;
class QPrintPreviewWidget;
class QPushButton;

namespace tarn::screens::printout {

class PrintDialog : public QDialog {
    Q_OBJECT
public:
    PrintDialog(const tarn::link::LinkState& state, const PrintOutState& printState, PrintOutHost& host,
                QWidget* parent = nullptr);

    PrintDialogController& Controller() { return controller_; }
    QPrinter& Printer() { return printer_; }

    // Builds the document again and shows it in the preview.
    void PrintJob();
    // The printer setup dialog, then a new document.
    void PrintSetup();
    // The system print dialog (a printer or a PDF file), then the print.
    void Print();

    QPrintPreviewWidget* Preview = nullptr;
    QPushButton* cmdPrintSetup = nullptr;
    QPushButton* cmdPrint = nullptr;
    QPushButton* cmdSave = nullptr;
    QPushButton* cmdClose = nullptr;
    QLabel* lblPrinting = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QPrinter printer_;
    PrintDialogController controller_;
    bool built_ = false;
};

// The print-out as the main window's print command runs it: the user information box
// (kept for the program run), then the preview.
class PrintOut {
public:
    PrintOut(const tarn::link::LinkState& state, PrintOutState& printState, PrintOutHost& host, QWidget* parent);
    ~PrintOut();
    void Run();

private:
    const tarn::link::LinkState& state_;
    PrintOutState& printState_;
    PrintOutHost& host_;
    QWidget* parent_;
    // Created at the first print-out, then only hidden; gone with its parent window.
    QPointer<QDialog> userBox_;
};

} // namespace tarn::screens::printout
