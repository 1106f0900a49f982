// TarnQ750: the configuration program of the voltage regulator.
#include "configurator/link/common/registry_check.h"
#include "configurator/mainwin/build_info.h"
#include "configurator/mainwin/program.h"
#include "configurator/mainwin/splash.h"

#include "platform/process/end_signals.h"
#include "platform/registry/machine_registry_preopen.h"
#include "platform/ui/font_configuration_preload.h"
#include "platform/ui/form_style.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    // Read, and in a new machine root made, while the application connects to the display.
    tarn::ui::FontConfigurationPreload fonts;
    tarn::registry::MachineRegistryPreopen registry;
    QApplication app(argc, argv);
    // Message boxes and standard dialogs share the forms' font.
    QApplication::setFont(tarn::ui::FormFont());
    QApplication::setApplicationName(QStringLiteral("TarnQ750"));
    registry.wait();
    if (!tarn::link::CheckRegistryAtStart(QStringLiteral("TarnQ750")))
        return 1;
    fonts.wait(); // the window's texts are measured from here on
    // The splash goes up first: building the main window and its screens takes a while,
    // which the splash's own time covers instead of delaying the program's first window.
    tarn::mainwin::Splash splash(tarn::mainwin::ProgramBuildInfo());
    splash.setModal(true);
    splash.show();
    tarn::mainwin::Program program;
    program.Start(splash);
    // From here on a stop request, Ctrl+C or the session's end closes the port and logs
    // the regulator off as File > Exit does (before, during the splash, no port is open
    // and the signal's own action ends the program).
    tarn::process::EndSignals endSignals;
    QString error;
    if (!endSignals.install(tarn::process::EndRequests(), &error)) {
        QTextStream(stderr) << "TarnQ750: " << error << '\n';
        return 1;
    }
    QObject::connect(&endSignals, &tarn::process::EndSignals::signalled,
                     [&program](int signalNumber) { program.EndOnSignal(signalNumber); });
    return QApplication::exec();
}
