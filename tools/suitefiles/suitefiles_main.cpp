// suitefiles: writes the password file and the default settings file that the suite's
// installer package carries.
//   suitefiles <folder> <installed password>
#include "tools/suitefiles/suite_files.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: suitefiles <folder> <installed password>\n";
        return 2;
    }
    QString error;
    if (!tarn::suitefiles::WriteSuiteDataFiles(args.at(0), args.at(1), &error)) {
        err << "suitefiles: " << error << "\n";
        return 1;
    }
    return 0;
}
