// TarnQ750: the configuration program of the voltage regulator.
#include "configurator/mainwin/program.h"

#include "platform/ui/form_style.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Message boxes and standard dialogs share the forms' font.
    QApplication::setFont(tarn::ui::FormFont());
    QApplication::setApplicationName(QStringLiteral("TarnQ750"));
    tarn::mainwin::Program program;
    program.Start();
    return QApplication::exec();
}
