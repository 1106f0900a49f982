/*
 * Places a dialog at half the size difference to the main window, after adjustSize fixes its own
 * size; without a main window nothing moves.
 */
#include "configurator/link/connection/dialog_placement.h"

#include <QWidget>

namespace tarn::link {

void PlaceByMainWindowSize(QWidget& dialog, const QWidget* mainWindow)
{
    if (!mainWindow)
        return;
    dialog.adjustSize();
    dialog.move((mainWindow->width() - dialog.width()) / 2, (mainWindow->height() - dialog.height()) / 2);
}

} // namespace tarn::link
