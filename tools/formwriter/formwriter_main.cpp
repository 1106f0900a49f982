// formwriter: turns the text form of a design file into the binary form.
//   formwriter <text form> <design file>
#include "tools/formwriter/form_writer.h"
#include "platform/files/whole_file.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: formwriter <text form> <design file>\n");
        return 2;
    }
    QFile in(QFile::decodeName(argv[1]));
    if (!in.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "formwriter: cannot read %s\n", argv[1]);
        return 1;
    }
    QString error;
    const QByteArray binary = tarn::formwriter::ConvertTextForm(in.readAll(), &error);
    if (binary.isEmpty()) {
        std::fprintf(stderr, "formwriter: %s: %s\n", argv[1], qPrintable(error));
        return 1;
    }
    if (!tarn::files::WriteWholeFile(QFile::decodeName(argv[2]), binary)) {
        std::fprintf(stderr, "formwriter: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
