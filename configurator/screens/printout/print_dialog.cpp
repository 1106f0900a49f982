/*
 * Builds the print preview dialog and the print-out sequence around it. PrintDialog places a
 * button row over a QPrintPreviewWidget, which draws through the controller each time it requests
 * paint. PrintJob rebuilds the document and refreshes the preview, and it runs on the first show.
 * PrintOut shows the user information box, which it keeps for later runs, then a new modal
 * PrintDialog.
 */
#include "configurator/screens/printout/print_dialog.h"

#include "configurator/screens/printout/user_print_box.h"
#include "platform/ui/busy_pointer.h"
#include "platform/ui/form_style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarn::screens::printout {

PrintDialog::PrintDialog(const tarn::link::LinkState& state, const PrintOutState& printState, PrintOutHost& host,
                         QWidget* parent)
    : QDialog(parent), printer_(QPrinter::HighResolution), controller_(state, printState, host)
{
    setWindowTitle(PrintDialogCaption);
    tarn::ui::UseFormFont(*this);
    setModal(true);
    setWindowState(Qt::WindowMaximized);

    auto* buttons = new QHBoxLayout;
    lblPrinting = new QLabel(QStringLiteral("Processing"), this);
    cmdPrintSetup = new QPushButton(QStringLiteral("Print Setup"), this);
    cmdPrint = new QPushButton(QStringLiteral("&Print"), this);
    cmdSave = new QPushButton(QStringLiteral("&Save"), this);
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    buttons->addWidget(lblPrinting);
    buttons->addStretch();
    for (QPushButton* button : {cmdPrintSetup, cmdPrint, cmdSave, cmdClose}) {
        // With auto-default off, Enter does not press whichever button has focus.
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    Preview = new QPrintPreviewWidget(&printer_, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(Preview, 1);

    // The preview asks for pages again after each updatePreview, so it always shows the
    // controller's latest document.
    connect(Preview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* printer) { controller_.Render(*printer); });
    connect(cmdPrintSetup, &QPushButton::clicked, this, &PrintDialog::PrintSetup);
    connect(cmdPrint, &QPushButton::clicked, this, &PrintDialog::Print);
    connect(cmdSave, &QPushButton::clicked, this, [this] { controller_.Save(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::reject);
}

void PrintDialog::PrintJob()
{
    tarn::ui::BusyPointer busy;
    lblPrinting->show();
    controller_.PrintJob();
    Preview->updatePreview();
    lblPrinting->hide();
    // showEvent reads this flag, so showing the dialog again does not rebuild a document that
    // already exists.
    built_ = true;
}

void PrintDialog::PrintSetup()
{
    QPageSetupDialog setup(&printer_, this);
    setup.exec();
    // Rebuilds whether the setup dialog was accepted or cancelled, because its result is not
    // checked.
    PrintJob();
}

void PrintDialog::Print()
{
    QPrintDialog dialog(&printer_, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    tarn::ui::BusyPointer busy;
    controller_.PrintJob();
    // The document is rebuilt for the chosen printer before Render draws on it, and the preview
    // then follows the new printer settings.
    controller_.Render(printer_);
    Preview->updatePreview();
}

void PrintDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!built_)
        PrintJob();
}

PrintOut::PrintOut(const tarn::link::LinkState& state, PrintOutState& printState, PrintOutHost& host,
                   QWidget* parent)
    : state_(state), printState_(printState), host_(host), parent_(parent)
{
}

PrintOut::~PrintOut()
{
    // The box has parent_ as its Qt parent. If that window already destroyed it, the QPointer is
    // null and this delete does nothing.
    delete userBox_.data();
}

void PrintOut::Run()
{
    if (!userBox_)
        userBox_ = new UserPrintBox(printState_, parent_);
    // Created once, so its entries carry over to later print-outs run through this object.
    userBox_->exec(); // Cancel too goes on to the preview
    PrintDialog dialog(state_, printState_, host_, parent_);
    dialog.exec();
}

} // namespace tarn::screens::printout
