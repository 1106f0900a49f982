// The fixed file version of a program file's version resource, read from the file's
// bytes so that Windows program files (PE images) carry their version on this machine
// too. Files of this machine (ELF) and files without a version resource have none.
// The setup program's version commands and the installer's file searches read it here.
#pragma once

#include <QIODevice>
#include <QString>
#include <QtGlobal>

namespace tarn::files {

struct FileVersion {
    bool found = false;
    quint32 major = 0, minor = 0, release = 0, build = 0;
    quint16 language = 0; // of the version resource (1033 for US English); 0 when neutral

    QString text() const; // "major.minor.release.build"
};

// From the bytes of an open file that can seek; all 0 and found false without a
// version. The caller opens the file through its folder's handle.
FileVersion ReadFileVersion(QIODevice& image);
// -1, 0 or 1: the four numbers compared as unsigned numbers in order.
int CompareVersions(const FileVersion& a, const FileVersion& b);

} // namespace tarn::files
