// suiteicons: writes the icon files of the suite's applications-menu entries.
//   suiteicons <folder>
#include "tools/suiteicons/suite_icons.h"

#include <QGuiApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    // Drawing needs no screen: the build may run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "usage: suiteicons <folder>\n";
        return 2;
    }
    QString error;
    if (!tarn::suiteicons::WriteSuiteIcons(args.at(0), &error)) {
        err << "suiteicons: " << error << "\n";
        return 1;
    }
    return 0;
}
