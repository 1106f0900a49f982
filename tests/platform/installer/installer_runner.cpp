// The second process of the installer's recovery tests: runs one installation in the
// machine root $TARN_ROOT and kills itself, as a power cut or `kill -9` would, when the
// installer reports the chosen message. The kill comes from the installer's own
// external user-interface handler, so it lands exactly where the test says.
//
//   tarn_installer_runner <package> <text> <occurrence> [NAME=VALUE ...]
//
// Dies by SIGKILL at the <occurrence>-th message containing <text>; otherwise exits
// with 0 when the installation succeeded, 1 when it did not.
#include "platform/installer/installer.h"

#include <QString>

#include <csignal>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fputs("usage: tarn_installer_runner <package> <text> <occurrence> [NAME=VALUE ...]\n", stderr);
        return 2;
    }
    const QString package = QString::fromLocal8Bit(argv[1]);
    const QString text = QString::fromLocal8Bit(argv[2]);
    const int occurrence = QString::fromLocal8Bit(argv[3]).toInt();
    tarn::installer::PropertyList properties;
    for (int i = 4; i < argc; ++i) {
        const QString pair = QString::fromLocal8Bit(argv[i]);
        properties.append({pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1)});
    }
    int seen = 0;
    tarn::installer::Installer installer;
    installer.setExternalUi(
        [&](unsigned, const QString& message) {
            if (message.contains(text) && ++seen == occurrence)
                std::raise(SIGKILL);
            return tarn::installer::IdOk;
        },
        0x7FDF);
    const unsigned code = installer.installProduct(package, properties);
    std::printf("%u\n", code);
    return code == tarn::installer::result::Success ? 0 : 1;
}
