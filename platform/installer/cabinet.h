// Cabinet files of installer packages, read with libgcab.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

namespace tarn::installer {

class View;

using BeforeEachFile = std::function<void(const QString& name, qint64 size)>;
// Files unpacked into memory, by their names in the cabinet.
using UnpackedFiles = QHash<QString, QByteArray>;

// Unpack every file of a cabinet into `folder`, each under its name in the cabinet
// (the File table's key). Names with a folder part are refused, so nothing lands
// outside `folder`. The cabinet is read piece by piece and each file written as it is
// unpacked: memory does not grow with the size of the files. False with *error on
// failure. beforeEachFile, when given, is called before each file is unpacked, with
// its name and size. With `inMemory`, a cabinet of small files only (kInMemoryFile
// each, kInMemoryTotal in all) is unpacked into it instead, which spares a package of
// thousands of small files a file and its renaming for each; the names a cabinet
// unpacks into the folder leave `inMemory`, as a later cabinet's file of the same name
// replaces an earlier one's.
// The cabinet in field `field` of the view's last fetched row (the package's streams).
bool extractCabinet(const View& view, int field, const QString& folder, QString* error,
                    const BeforeEachFile& beforeEachFile = {}, UnpackedFiles* inMemory = nullptr);
// A cabinet file (native path).
bool extractCabinetFile(const QString& cabinetPath, const QString& folder, QString* error,
                        const BeforeEachFile& beforeEachFile = {}, UnpackedFiles* inMemory = nullptr);

inline constexpr quint32 kInMemoryFile = 256 * 1024;
inline constexpr quint64 kInMemoryTotal = 16 * 1024 * 1024;

} // namespace tarn::installer
