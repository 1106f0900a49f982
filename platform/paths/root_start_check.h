// What a run as root may start or load, judged as a whole: the file, and every file and
// folder the kernel and the system's loader will take code from when it starts. A
// script's "#!" line, an ELF file's loader and library folders, and the loader
// variables of the start's environment all name code by path; whoever may change what
// such a path leads to runs their code with root's rights as surely as if they could
// change the file itself.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::paths {

// Empty when the running account is not root, or when nothing the start of the file
// held by `fileFd` (lying in the folder held by `folderFd`) will load could have been
// changed by another account; otherwise the reason, naming the file and the file or
// folder that failed. Judged by files::WhyRootMayNotRun() and WhyRootMayNotLoadFrom():
//  - the file itself and the folders above it;
//  - a script's "#!" interpreter, and its own interpreter in turn where it is a script,
//    as deep as the kernel follows them;
//  - an ELF file's loader (PT_INTERP), every folder its DT_RUNPATH or DT_RPATH names
//    ("$ORIGIN" standing for the folder the file lies in), a library it names by path,
//    and every library it names that lies in one of those folders, each judged as the
//    file is, its own names too;
//  - in `environment` (NAME=VALUE lines: the environment the start is given; empty when
//    it keeps the running program's own), the files LD_PRELOAD and LD_AUDIT load, as
//    ELF files; the folders LD_LIBRARY_PATH and LD_ORIGIN_PATH name; the folders that
//    take LD_DEBUG_OUTPUT's and LD_PROFILE_OUTPUT's files; the folders of character set
//    converters GCONV_PATH names.
// Refused as root because it cannot be judged: an interpreter, loader or folder named
// by a relative path or with another token than "$ORIGIN" ("$LIB", "$PLATFORM"); a bare
// library name in a loader variable; a loader variable (LD_*) not named above or known
// to name no file; an ELF file whose tables cannot be read.
QString WhyRootMayNotStart(int folderFd, int fileFd, const QStringList& environment);

} // namespace tarn::paths
