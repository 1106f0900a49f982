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
};

// `queue` is name, value, name, value, ... with line breaks as "$NEWLINE$". Emptied.
void ApplyDatabaseEdits(const QString& packageNative, QStringList& queue, NewInstanceState& instance);
void RenewComponentIds(const QString& packageNative);
void SetPackagePlatform(const QString& packageNative, const QString& mode64);
void SetPackageWordCount(const QString& packageNative);

} // namespace tarn::setup
