// Which file stays when a file of the package meets one already at its place: the
// installer's file versioning rules, bent by the letters of REINSTALLMODE. A versioned
// file goes by its version and language; an unversioned one is the user's data once it
// changed after it was installed. A missing file is always put back: that is the
// caller's, which asks only about files that are there.
#pragma once

#include "platform/files/file_version.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace tarn::installer {

// REINSTALLMODE: letters in any order and either case.
struct ReinstallMode {
    bool missingOnly = false;     // p: only a missing file
    bool older = false;           // o: also an older version
    bool equalOrOlder = false;    // e: also an equal or older version
    bool different = false;       // d: also any other version
    bool checksum = false;        // c: also a file whose checksum does not hold
    bool all = false;             // a: every file
    bool userRegistry = false;    // u: the values of HKEY_CURRENT_USER and HKEY_USERS again
    bool machineRegistry = false; // m: the values of HKEY_LOCAL_MACHINE and HKEY_CLASSES_ROOT again
    bool shortcuts = false;       // s: every shortcut again
    bool recache = false;         // v: the kept package again, from the run's package

    // Empty letters give the installer's default, "omus"; nullopt with the letter that
    // means nothing in *unknown.
    static std::optional<ReinstallMode> parse(const QString& letters, QChar* unknown = nullptr);
};

// The package's side: the File row's version (nullopt: unversioned) and languages
// (empty: language-neutral). A companion file brings its parent's version and
// languages, and the existing side is then its parent's on disk.
struct PackageFileFacts {
    std::optional<files::FileVersion> version;
    QList<quint16> languages;
    bool checksummed = false; // the row asks for its checksum to be verified (attribute 0x400)
    bool companion = false;   // the row's Version names its parent's File row
};

// The side of the file already there.
struct ExistingFileFacts {
    std::optional<files::FileVersion> version; // its version resource; nullopt: unversioned
    bool checksumHolds = true;                 // meaningful for a checksummed file
    bool matchesPackageHash = false;           // the package's MsiFileHash says it holds these bytes
    bool userData = false; // unversioned, and changed since installed (or never installed by this product)
};

// Whether the package's file replaces the existing one. productLanguage: the package's
// ProductLanguage (0 when it has none).
bool ReplacesExistingFile(const ReinstallMode& mode, const PackageFileFacts& package, const ExistingFileFacts& existing,
                          quint16 productLanguage);

// A File row's Version column (or a Signature row's bounds) as a version ("1.2.0.14",
// missing parts 0); nullopt when it holds none (or names a companion file).
std::optional<files::FileVersion> ParseFileVersion(const QString& text);
// A File row's Language column: decimal language ids, comma-separated.
QList<quint16> ParseLanguages(const QString& text);

} // namespace tarn::installer
