// vaqstub: the setup program. Its install script travels behind its own image, its
// archive library (with the language file) lies beside it.
#include "platform/archive/image_overlay.h"
#include "platform/files/fresh_memory.h"
#include "setup/dialogs/wizard_dialog_manager.h"
#include "platform/installer/installer.h"
#include "setup/shell/command_line.h"
#include "setup/shell/exit_codes.h"
#include "setup/shell/setup_program.h"

#include <QApplication>

#include <cstdlib>

int main(int argc, char** argv)
{
    // A long script is read into, and run on, tens of megabytes of small texts; a heap
    // grown in large steps over large pages takes them without a fault per page.
    tarn::files::GrowHeapAhead(std::size_t(64) << 20);
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << tarn::setup::DecodeArgument(QByteArray(argv[i]));
    // A silent run shows nothing and must also run where there is no display.
    const bool silent = tarn::setup::ParseCommandLine(arguments).silent;
    const bool headless = silent && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // A program the script starts ("Run Program") shows its window on the user's display,
    // not on this run's stand-in.
    if (headless)
        qunsetenv("QT_QPA_PLATFORM");

    tarn::setup::SetupEnvironment environment;
    environment.programFile = QCoreApplication::applicationFilePath();
    environment.archiveLibraryFile = tarn::archive::archiveLibraryPath();
    environment.arguments = arguments;
    tarn::setup::dialogs::WizardDialogManager dialogs;
    environment.dialogs = &dialogs;
    // The bootstrap asks the installer about the script's product.
    using tarn::installer::Installer;
    environment.products.finishInterruptedRuns = [] { return Installer::finishInterruptedRuns(); };
    environment.products.isInstalled = [](const QString& productCode) {
        return Installer::queryProductState(productCode) == tarn::installer::state::Installed;
    };
    environment.products.needsUpgrade = [](const QString& productCode, const QString& revisionCode) {
        return Installer::productInfo(productCode, QStringLiteral("PackageCode")).toLower() != revisionCode.toLower();
    };
    tarn::setup::SetupProgram program(environment);
    const int status = tarn::setup::ProcessExitStatus(program.run());
    // A silent run has shown nothing and hands nothing over at its end: its files are
    // closed (the trace log is written a whole line at a time, the support folder is
    // gone), so the process ends here with its status, standard output and error
    // flushed, instead of taking apart the program, the application and the window
    // system's stand-in piece by piece (which loads the font configuration only to
    // drop it).
    if (silent)
        std::exit(status);
    return status;
}
