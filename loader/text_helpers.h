#pragma once
// Small text rules of the loader.
#include <QString>

namespace tarn::loader {

// Trims blanks only; tabs and line ends are content here.
QString trimBlanks(const QString& text);

// The part of a path before its last separator, without it ("/fw/new.S19" gives
// "/fw"); both "/" and "\" separate. No separator gives an empty text.
QString GetFolderPart(const QString& path);

} // namespace tarn::loader
