// TarnQ750: the configuration program of the voltage regulator.
#include "configurator/mainwin/program.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TarnQ750"));
    tarn::mainwin::Program program;
    program.Start();
    return QApplication::exec();
}
