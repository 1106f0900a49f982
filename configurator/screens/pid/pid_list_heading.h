// The PID list's column heading. Its words stand where a record puts the fields they
// name, in the list's own fixed-pitch font and from the x where the list draws its
// text, so each heading sits over its column at any font size.
#pragma once

#include <QLabel>

class QComboBox;

namespace tarn::screens::pid {

// The heading's words as the window names them.
inline const QString PidListColumnsCaption =
    QStringLiteral("Record      KP             KI                 KD             Kg          "
                   "{T'do:Texc}              Generator Information  ");

// The same words placed in a record's columns: "Record" over the number, each gain's
// name right-aligned over its column, the time constants and the name where they start.
QString AlignedPidListHeading();

class PidListColumnHeading : public QLabel {
    Q_OBJECT
public:
    // Takes the list's font; call again (AlignWith) when the list's font or style changes.
    PidListColumnHeading(QComboBox* list, QWidget* parent = nullptr);

    void AlignWith(QComboBox* list);
    // Where the list draws the start of its shown text, from its own left edge.
    static int TextStart(const QComboBox* list);
};

} // namespace tarn::screens::pid
