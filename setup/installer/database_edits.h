// Edits of the installer package before a run: the queued installer properties, a new
// product instance, the platform of the 64-bit mode and the word count. Every value
// reaches the package as a statement parameter.
#pragma once

#include <QString>
#include <QStringList>

namespace tarn::setup {

struct NewInstanceState {
    bool newInstance = false;
    bool componentIdsRenewed = false;
    QString productCode;  // the new PRODUCTCODE
    QString revisionCode; // the new REVISIONCODE (package code)
    QString editedPackage;
    QString scriptProductCode; // the script's own code, kept when the first new instance is made
};

// The edits a run makes before the installer starts, in one session of the database
// library (which rewrites the whole package at each commit): the queued properties and
// a new instance's codes, unless `queue` is null (a patch takes neither), then the
// platform of the 64-bit mode and the word count. `queue` is name, value, name,
// value, ... with line breaks as "$NEWLINE$"; it is emptied.
void EditPackageForRun(const QString& packageNative, QStringList* queue, NewInstanceState& instance,
                       const QString& mode64);
// The chosen language's texts: per shortcut (directory key, name, description), per
// file type (ProgId, new ProgId, description), three texts each.
void TranslateShortcuts(const QString& packageNative, const QStringList& triples);
void TranslateProgIds(const QString& packageNative, const QStringList& triples);

} // namespace tarn::setup
