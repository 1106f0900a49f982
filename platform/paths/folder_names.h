// The names one folder holds, read once, to find names in it as toNative() finds them
// (Windows finds "PIDList.dat" as "pidlist.dat"): a caller that places many files in
// one folder reads it once and adds each name it places, instead of reading the whole
// folder again for each file.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tarn::paths {

class FolderNames {
public:
    FolderNames() = default; // a folder that holds nothing yet
    // What the open folder holds now; read without asking after each entry.
    static FolderNames Read(int folderFd);

    // The name as the folder holds it: `name` itself when it is there, else the first
    // by name of the entries that differ from it only in case; empty when none does.
    QString matching(const QString& name) const;
    bool isEmpty() const { return names_.isEmpty(); }
    void add(const QString& name);
    void remove(const QString& name);

private:
    QSet<QString> names_;
    QHash<QString, QStringList> byFolded_; // case-folded name -> its entries, by name
};

} // namespace tarn::paths
