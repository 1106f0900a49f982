#pragma once
// Turns an identity reply of the unit into list lines for the two info lists.
#include <QList>
#include <QString>

namespace tarn::loader {

enum class InfoList { Current, New };

struct InfoLine {
    InfoList list;
    QString text;

    bool operator==(const InfoLine&) const = default;
};

// `listName` "Current" targets the current-information list (or the new one
// when `toNewList` is set), any other name the new one. The command's echo
// "VER" and the text after the last CR (the prompt) are not listed.
QList<InfoLine> ParseVersionReply(const QString& listName, const QString& reply, bool toNewList);

} // namespace tarn::loader
