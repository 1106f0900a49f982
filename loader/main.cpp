// Quillon: brings a regulator into its boot loader and programs new firmware.
#include "configurator/link/common/registry_check.h"
#include "loader/loader_context.h"
#include "loader/main_window.h"

#include "platform/registry/machine_registry_preopen.h"
#include "platform/ui/font_configuration_preload.h"
#include "platform/ui/form_style.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Read, and in a new machine root made, while the application connects to the display.
    tarn::ui::FontConfigurationPreload fonts;
    tarn::registry::MachineRegistryPreopen registry;
    QApplication app(argc, argv);
    // Message boxes and standard dialogs share the forms' font.
    QApplication::setFont(tarn::ui::FormFont());
    QApplication::setApplicationName(QStringLiteral("Quillon"));
    registry.wait();
    if (!tarn::link::CheckRegistryAtStart(QStringLiteral("Quillon")))
        return 1;
    fonts.wait(); // the window's texts are measured from here on
    tarn::loader::LoaderContext context;
    tarn::loader::MDI_ORVA window(context, QApplication::applicationDirPath());
    window.show();
    return QApplication::exec();
}
