// The print-out preview's logic: the print job that builds the document from the model,
// drawing it onto a printer, a PDF or the preview, and the save as a text file.
#pragma once

#include "configurator/link/link_state.h"
#include "configurator/link/main_window_services.h"
#include "configurator/screens/printout/print_document.h"
#include "configurator/screens/printout/print_out_state.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <optional>

class QPagedPaintDevice;

namespace tarn::screens::printout {

// What the print-out needs of the main window.
class PrintOutHost {
public:
    virtual ~PrintOutHost() = default;
    // Major, minor and revision version texts (and the fixed fourth part).
    virtual std::array<QString, 4> BuildInfo() const = 0;
    // The file name the main window's file dialog holds now: the settings file opened or
    // saved last, or nothing.
    virtual QString CommonDialogFileName() const = 0;
    virtual void SetCommonDialogFileName(const QString& fileName) = 0;
    // The main window's save dialog; nothing when the user cancelled.
    virtual std::optional<QString> ShowSaveDialog(const tarn::link::FileDialogRequest& request) = 0;
    virtual QDateTime Now() const { return QDateTime::currentDateTime(); }
};

inline const QString PrintDialogCaption = QStringLiteral("Print TarnQ750 Settings File");
inline const QString SaveDialogTitle = QStringLiteral("Save Print Out to File");
inline const QString SaveDialogFilter = QStringLiteral("Text File (*.txt) |*.txt| All Files (*.*) |*.*");
inline const QString PrintOutTitle = QStringLiteral("TarnQ750");
inline const QString PrintFailedText = QStringLiteral("The print-out could not be printed.");
inline const QString SaveFailedText = QStringLiteral("The print-out could not be saved to %1.");

class PrintDialogController {
public:
    PrintDialogController(const tarn::link::LinkState& state, const PrintOutState& printState, PrintOutHost& host);

    // Builds the document again from the model as it stands now.
    const PrintDocument& PrintJob();
    const PrintDocument& Document() const { return document_; }

    // Draws the last document; a device that refuses it is reported. False then.
    bool Render(QPagedPaintDevice& device);

    // The save as a text file, through the main window's save dialog. False when the
    // user cancelled or the file could not be written (which is reported).
    bool Save();

    int LineWidth = 0;

private:
    const tarn::link::LinkState& state_;
    const PrintOutState& printState_;
    PrintOutHost& host_;
    PrintDocument document_;
};

} // namespace tarn::screens::printout
