// The Flash movie frame. No Flash player exists here, so a movie is never played: the
// frame says "Unable to play Flash movie" (the message table's text) and, with
// AutoSize, still takes the movie's frame size from its header.
#pragma once

#include "setup/dialogs/dialog_control.h"

#include <QSize>

#include <optional>

namespace tarn::setup::dialogs {

// The frame size of an uncompressed movie: the header's rectangle at offset 8, in
// twips, as pixels. nullopt when the header cannot be read.
std::optional<QSize> ReadMovieFrameSize(const QString& nativeMovieFile);

// Loads the movie into the frame as far as this system can: the caption becomes
// unableText and AutoSize sizes the frame.
void LoadMovie(DialogControl& frame, const QString& nativeMovieFile, const QString& unableText);
// Stops the movie (nothing plays; the frame forgets it).
void StopMovie(DialogControl& frame);

} // namespace tarn::setup::dialogs
