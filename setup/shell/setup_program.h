// The setup program's start-up routine: reads its own command line and install
// script, prepares the support folder with the setup resources and the installer
// database, runs the script and cleans up. Every phase is bracketed by trace-log tags.
#pragma once

#include "setup/engine/engine_context.h"
#include "setup/shell/dialog_manager.h"
#include "setup/shell/shell_services.h"
#include "setup/shell/startup_forms.h"
#include "setup/shell/support_folder.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace tarn::setup {

struct SetupEnvironment {
    QString programFile;        // native path of the setup program, script behind its image
    QString archiveLibraryFile; // native path of the archive library, language file behind its image
    QStringList arguments;      // the command line without the program's name
    DialogManager* dialogs = nullptr; // the stand-in that shows no dialog when null
    ProductQueries products;
};

class SetupProgram {
public:
    explicit SetupProgram(SetupEnvironment environment);
    ~SetupProgram();

    // The whole run; returns the setup's exit code (before it is fitted into a
    // process exit status, see exit_codes.h).
    int run();

    EngineContext& context() { return m_ctx; }
    ShellState& state() { return m_state; }
    // Native path of the support folder, once made.
    QString supportFolderPath() const { return m_supportNative; }

private:
    int runSteps();
    int prepareAndRun();
    void trace(int level, const QString& tag);
    void showError(const QString& text);
    void showForms();
    void hideForms();
    void computeFolders();
    void loadLanguage();
    void makeSupportFolder();
    void preloadDialogs();
    void cleanUp();

    SetupEnvironment m_env;
    UnavailableDialogManager m_noDialogs;
    DialogManager& m_dialogs;
    ShellState m_state;
    EngineContext m_ctx;
    ShellServices m_services;
    std::unique_ptr<SetupSplash> m_splash;
    std::unique_ptr<SetupInit> m_init;
    bool m_noForms = false;
    QString m_setupNative; // folder of the setup program, with a trailing slash
    QString m_tempNative;
    QString m_supportBase; // where the support folder is made: the temporary folder when private
    QString m_baseNote;    // for the trace log, when it is not
    SupportFolder m_support;
    QString m_supportNative;
};

} // namespace tarn::setup
