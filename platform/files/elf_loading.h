// What the system's loader reads from an ELF file before any of the file's code runs:
// the loader the kernel starts for a program, the folders the loader searches for its
// libraries, and the libraries it asks for. A run as root judges these files and
// folders as it judges the file itself.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tarn::files {

struct ElfLoadingNames {
    QByteArray interpreter;          // PT_INTERP; empty when the file names none
    QList<QByteArray> searchFolders; // the entries of DT_RPATH and DT_RUNPATH, as written
    QList<QByteArray> needed;        // DT_NEEDED, as written
};

// Whether the file held by `fd` begins as an ELF file does.
bool IsElfFile(int fd);

// The names of the ELF file held by `fd`, read with pread (the handle's offset stays).
// Nullopt with `why` when its headers or dynamic section cannot be read: a file of
// another byte order than this machine's, or tables that reach beyond the file.
std::optional<ElfLoadingNames> ReadElfLoadingNames(int fd, QString* why);

} // namespace tarn::files
