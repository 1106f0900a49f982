// The pictures of an icon of the package's Icon table, as the desktop's icon theme
// holds them: one PNG picture per square size.
#pragma once

#include <QByteArray>
#include <QList>

namespace tarn::installer {

struct IconPicture {
    int size = 0; // width and height in pixels
    QByteArray png;
};

// An icon file's PNG pictures (pictures stored as bitmaps and ones that are not square
// are left out), or a PNG file as one picture; nothing for anything else.
QList<IconPicture> IconPictures(const QByteArray& icon);

} // namespace tarn::installer
