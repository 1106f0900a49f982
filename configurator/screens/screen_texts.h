// Texts and colours the settings screens share.
#pragma once

#include <QColor>
#include <QString>

namespace tarn::screens {

// Inline variables, so every file that includes this header shares one object of each.
inline const QString ProgramTitle = QStringLiteral("TarnQ750");
inline const QString ReadingCaption = QStringLiteral("Reading from TarnQ750");
inline const QString NotConnectedVersion = QStringLiteral("x.xx.xx");
// The leading spaces and CR-LF pairs are part of the text as shown.
inline const QString CommunicationNotAvailable =
    QStringLiteral("             The communication is not available.\r\n\r\n"
                   "Please read instructions and then open the Comm Port.");

// QColor's three-argument form takes red, green and blue, each from 0 to 255.
inline const QColor ConnectedColour{255, 255, 0};
inline const QColor DisconnectedColour{0, 255, 255};

} // namespace tarn::screens
