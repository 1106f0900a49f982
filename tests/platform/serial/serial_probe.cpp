// Another program that wants a port: opens COM<argv[1]>, prints the outcome and, when it
// got the port, holds it until its standard input closes.
#include "platform/serial/serial_port.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    tarn::serial::SerialPort port;
    port.setCommPort(std::atoi(argv[1]));
    const tarn::serial::OpenResult result = port.open();
    const char* names[] = {"Ok", "NoSuchPort", "Busy", "BadSettings", "IoError"};
    std::cout << names[static_cast<int>(result)] << std::endl;
    if (result == tarn::serial::OpenResult::Ok) {
        std::string line;
        std::getline(std::cin, line);
    }
    return 0;
}
