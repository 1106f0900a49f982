/*
 * Runs the print-out's two outputs for the preview dialog. PrintJob takes a snapshot of the model
 * as a PrintDocument, and Render draws that document on whatever paged device it is given. Save
 * writes the same settings as CR LF text through the main window's save dialog. Render draws only
 * the last document built, so PrintJob has to run first.
 */
#include "configurator/screens/printout/print_dialog_controller.h"

#include "configurator/screens/printout/text_save.h"
#include "platform/ui/message_box.h"

namespace tarn::screens::printout {

namespace {

constexpr int PrintLineWidth = 72;

} // namespace

PrintDialogController::PrintDialogController(const tarn::link::LinkState& state, const PrintOutState& printState,
                                             PrintOutHost& host)
    : state_(state), printState_(printState), host_(host)
{
}

const PrintDocument& PrintDialogController::PrintJob()
{
    LineWidth = PrintLineWidth;
    // Build info and the host's clock are read now, so the date and time on the page are those of
    // this call.
    document_ = BuildPrintDocument(state_, printState_, host_.BuildInfo(), host_.Now());
    return document_;
}

bool PrintDialogController::Render(QPagedPaintDevice& device)
{
    if (RenderPrintDocument(device, document_))
        return true;
    tarn::ui::Beep();
    tarn::ui::MessageBox(PrintFailedText, PrintOutTitle, tarn::ui::Icon::Warning);
    return false;
}

bool PrintDialogController::Save()
{
    // The held name is read before the dialog opens. It goes into the text header as the settings
    // file name and is put back afterwards.
    const QString remembered = host_.CommonDialogFileName();
    tarn::link::FileDialogRequest request;
    request.title = SaveDialogTitle;
    request.filter = SaveDialogFilter;
    request.fileName = QStringLiteral("*.txt");
    request.defaultExtension = QStringLiteral(".txt");
    const std::optional<QString> path = host_.ShowSaveDialog(request);
    bool saved = false;
    if (path) {
        LineWidth = PrintLineWidth;
        const QStringList lines =
            TextSaveLines(state_, printState_, remembered, host_.BuildInfo(), host_.Now(), LineWidth);
        saved = WriteTextSave(*path, lines);
        if (!saved)
            tarn::ui::MessageBox(SaveFailedText.arg(*path), PrintOutTitle, tarn::ui::Icon::Warning);
    }
    // The print-out's own file name never replaces the settings file the dialog holds.
    host_.SetCommonDialogFileName(remembered);
    return saved;
}

} // namespace tarn::screens::printout
