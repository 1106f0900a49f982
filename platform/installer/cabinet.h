// Cabinet files of installer packages, read with libgcab.
#pragma once

#include <QByteArray>
#include <QString>

namespace tarn::installer {

// Unpacks every file of the cabinet held in `data` into `folder`, each under its name
// in the cabinet (the File table's key). Names with a folder part are refused, so
// nothing lands outside `folder`. False with *error on failure.
bool extractCabinet(const QByteArray& data, const QString& folder, QString* error);

} // namespace tarn::installer
