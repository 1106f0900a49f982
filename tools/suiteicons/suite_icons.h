// The icon files of the suite's applications-menu entries: TarnQ750 (a meter),
// Quillon (a chip taking new firmware) and the removal (a box struck out), each drawn
// at every size of SuiteIconSizes into one icon file of PNG pictures.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace tarn::suiteicons {

QList<int> SuiteIconSizes();

// The icon file for the entry named ("TarnQ750", "Quillon", "Remove"); empty for
// another name.
QByteArray SuiteIconFile(const QString& entry);

// Writes <entry>.ico for every entry into the folder; false with *error when one
// cannot be written.
bool WriteSuiteIcons(const QString& folder, QString* error);

} // namespace tarn::suiteicons
