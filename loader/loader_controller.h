#pragma once
// The main window's logic: its start-up, menu commands and buttons. The window
// forwards its events here and shows what this class tells its view.
#include "loader/help_launcher.h"
#include "loader/loader_context.h"
#include "loader/loader_view.h"

#include <QString>

namespace tarn::loader {

class LoaderController {
public:
    LoaderController(LoaderContext& context, LoaderView& view, QString programFolder);

    void load();
    void getDeviceInformationClicked();
    void startTransfer(); // the button and the menu command alike
    void ReadUpgradeFile();
    void viewUpgradeFile();
    void configureClicked();
    void exitClicked();
    void helpContents();

    // The window may close only between flows.
    bool canClose() const { return !context_.flowRunning; }

    QString SelectFile(const QString& kind);
    QString helpFile() const { return helpFileIn(programFolder_); }
    void setHelpLauncher(HelpLauncher launcher) { help_ = std::move(launcher); }

private:
    // False when the port failed under the flow (already reported).
    template <typename Flow>
    bool runFlow(const QList<LoaderControl>& controls, Flow flow);
    bool openPort(bool showDialogOnFailure);

    LoaderContext& context_;
    LoaderView& view_;
    QString programFolder_;
    HelpLauncher help_;
};

} // namespace tarn::loader
