// scriptpack: writes an install-script description in its stored form, alone or
// appended behind a copy of the setup program.
//   scriptpack [--stub <setup program>] <description> <output>
#include "tools/scriptpack/script_packer.h"
#include "platform/files/whole_file.h"

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    QString stub;
    // "--stub" counts only as the first argument and only when a value follows it. After it,
    // exactly the description and output paths must remain, or the program prints usage and exits
    // with 2.
    if (args.size() >= 2 && args.first() == QLatin1String("--stub")) {
        stub = args.at(1);
        args = args.mid(2);
    }
    if (args.size() != 2) {
        err << "usage: scriptpack [--stub <setup program>] <description> <output>\n";
        return 2;
    }
    QFile in(args.at(0));
    if (!in.open(QIODevice::ReadOnly)) {
        err << "cannot read " << args.at(0) << ": " << in.errorString() << "\n";
        return 1;
    }
    QString error;
    const QByteArray packed = tarn::scriptpack::PackScript(QString::fromUtf8(in.readAll()), &error);
    // PackScript reports failure by returning an empty result, so the error is printed with the
    // description's path before the output is touched.
    if (packed.isEmpty()) {
        err << args.at(0) << ": " << error << "\n";
        return 1;
    }
    QByteArray image;
    if (!stub.isEmpty()) {
        QFile stubFile(stub);
        if (!stubFile.open(QIODevice::ReadOnly)) {
            err << "cannot read " << stub << ": " << stubFile.errorString() << "\n";
            return 1;
        }
        image = stubFile.readAll();
    }
    QString writeError;
    // With no stub, image stays empty and the output is the packed script alone; otherwise the
    // script is appended right after the stub's bytes.
    if (!tarn::files::WriteWholeFile(args.at(1), image + packed, &writeError)) {
        err << "cannot write " << args.at(1) << ": " << writeError << "\n";
        return 1;
    }
    // Copying the stub's permissions keeps the output as runnable as the setup program it extends.
    if (!stub.isEmpty())
        QFile::setPermissions(args.at(1), QFile::permissions(stub));
    return 0;
}
