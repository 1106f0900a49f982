// The connection dialogs sit at half the difference of the main window's size and
// their own, measured from the screen's corner.
#pragma once

class QWidget;

namespace tarn::link {

void PlaceByMainWindowSize(QWidget& dialog, const QWidget* mainWindow);

} // namespace tarn::link
