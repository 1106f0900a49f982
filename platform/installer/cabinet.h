// Cabinet files of installer packages, read with libgcab.
#pragma once

#include <QString>

#include <functional>

namespace tarn::installer {

class View;

using BeforeEachFile = std::function<void(const QString& name, qint64 size)>;

// Unpack every file of a cabinet into `folder`, each under its name in the cabinet
// (the File table's key). Names with a folder part are refused, so nothing lands
// outside `folder`. The cabinet is read piece by piece and each file written as it is
// unpacked: memory does not grow with the size of the files. False with *error on
// failure. beforeEachFile, when given, is called before each file is unpacked, with
// its name and size.
// The cabinet in field `field` of the view's last fetched row (the package's streams).
bool extractCabinet(const View& view, int field, const QString& folder, QString* error,
                    const BeforeEachFile& beforeEachFile = {});
// A cabinet file (native path).
bool extractCabinetFile(const QString& cabinetPath, const QString& folder, QString* error,
                        const BeforeEachFile& beforeEachFile = {});

} // namespace tarn::installer
