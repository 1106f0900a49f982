// The main window as the print-out sees it, for tests.
#pragma once

#include "configurator/screens/printout/print_dialog_controller.h"

#include <vector>

namespace tarn::screens::printout {

// Public fields stand in for the main window. Tests set saveTo, now and buildInfo, and after the
// code under test runs they inspect requests and fileName.
class FakePrintHost : public PrintOutHost {
public:
    std::array<QString, 4> BuildInfo() const override { return buildInfo; }
    QString CommonDialogFileName() const override { return fileName; }
    void SetCommonDialogFileName(const QString& name) override { fileName = name; }
    // Each request is kept. The suggested name is taken first, as a dialog would show it. An empty
    // saveTo acts as Cancel: it returns nullopt and leaves that suggested name in fileName.
    std::optional<QString> ShowSaveDialog(const tarn::link::FileDialogRequest& request) override
    {
        requests.push_back(request);
        fileName = request.fileName;
        if (saveTo)
            fileName = *saveTo;
        return saveTo;
    }
    QDateTime Now() const override { return now; }

    // These parts print as version "2.05.03".
    std::array<QString, 4> buildInfo{QStringLiteral("2"), QStringLiteral("5"), QStringLiteral("3"), QString()};
    QString fileName;
    std::optional<QString> saveTo;
    std::vector<tarn::link::FileDialogRequest> requests;
    QDateTime now{QDate(2026, 3, 4), QTime(13, 5, 9)};
};

} // namespace tarn::screens::printout
