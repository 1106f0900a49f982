// The desktop entry (".desktop" file) that stands for an installed shortcut.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::installer {

struct DesktopEntry {
    QString name, comment;
    QString program;       // native path of the program or document started
    QString arguments;     // the shortcut's arguments, a Windows command-line text
    QString workingFolder; // native; empty: none
    QString machineRoot;   // set for an entry read outside the machine root: started in it
    QString icon;          // a name of the desktop's icon theme; empty: none
    QString categories;    // the menu's sections, ";"-separated; empty: none
    // The target is a document (or a folder), not a program: the entry opens it with
    // the desktop's program for its type, as Windows opens a shortcut's document.
    bool document = false;
    // Set: the entry opens files of this media type (the type of a file type the
    // package registers) and is no item of the applications menu. The file is passed
    // where the arguments hold "%1" as a whole, as Windows passes it to a verb's
    // command, else after them.
    QString mimeType;
};

// The entry's text: the arguments split by the Windows command-line rules, and every
// argument of Exec= quoted and escaped by the desktop entry rules, so a desktop opens
// exactly the program and arguments the shortcut names.
QString DesktopEntryText(const DesktopEntry& entry);

} // namespace tarn::installer
