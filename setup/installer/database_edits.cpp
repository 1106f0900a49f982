/*
 * Makes the package edits before an installer run, each entry point opening the package in the
 * database library's direct mode and committing once at its end. Every value reaches a statement
 * as a parameter. NewInstanceState carries state across calls: component ids are renewed at most
 * once per instance, and the path of the package that took the new codes is kept there.
 */
#include "setup/installer/database_edits.h"

#include "platform/installer/msi_database.h"
#include "setup/engine/script_variables.h"
#include "setup/system/process_helpers.h"

namespace tarn::setup {

namespace {

using tarn::installer::Database;
using tarn::installer::Record;

constexpr int kTemplate = 7;
constexpr int kRevisionNumber = 9;
constexpr int kWordCount = 15;
constexpr int k64BitComponent = 256;

std::unique_ptr<Database> openDirect(const QString& path)
{
    return Database::open(path, Database::Mode::Direct);
}

// Every row of the Component table gets a fresh ComponentId from NewGuidString, matched by the
// Component key read first.
void renewComponentIds(Database& db)
{
    for (const Record& row : db.select(QStringLiteral("SELECT `Component` FROM `Component`")))
        db.execute(QStringLiteral("UPDATE `Component` SET `ComponentId` = ? WHERE `Component` = ?"),
                   Record::of({NewGuidString(), row.text(1)}));
}

void applyQueuedProperties(Database& db, const QString& packageNative, const QStringList& queue,
                           NewInstanceState& instance)
{
    // The flag is set before the renewal, so later calls with the same NewInstanceState skip it.
    if (instance.newInstance && !instance.componentIdsRenewed) {
        instance.componentIdsRenewed = true;
        renewComponentIds(db);
    }
    // The queue is walked in name/value pairs; a trailing name without a value is dropped, so a
    // queue of 5 items gives pairs at 0 and 2 only.
    for (int i = 0; i + 1 < queue.size(); i += 2) {
        // This is true only for the final complete pair: with 4 items, i = 2 gives 5 >= 4 and i =
        // 0 gives 3 >= 4. An empty queue therefore never writes the instance codes.
        const bool last = i + 3 >= queue.size();
        if (last && instance.newInstance) {
            db.setSummaryText(kRevisionNumber, instance.revisionCode);
            db.execute(QStringLiteral("UPDATE `Property` SET `Value` = ? WHERE `Property` = ?"),
                       Record::of({instance.productCode, QStringLiteral("ProductCode")}));
            instance.editedPackage = packageNative;
        }
        // The package's own actions read quotes as "$QUOTE$"; the statement itself
        // takes the value as a parameter.
        QString value = NewlineTokensToText(queue[i + 1]);
        value.replace(QLatin1Char('\''), QLatin1String("$QUOTE$"));
        const Record pair = Record::of({queue[i], value});
        // An insert that fails is retried as an update of the row with that name.
        if (!db.execute(QStringLiteral("INSERT INTO `Property` (`Property`, `Value`) VALUES (?, ?)"), pair))
            db.execute(QStringLiteral("UPDATE `Property` SET `Value` = ? WHERE `Property` = ?"),
                       Record::of({value, queue[i]}));
    }
}

void setPackagePlatform(Database& db, const QString& mode64)
{
    const QString templ = db.summaryText(kTemplate).value_or(QString());
    // Template reads "platform;languages": for "Intel;1033" with mode "x64", the result is
    // "x64;1033".
    const QString platform = templ.section(QLatin1Char(';'), 0, 0);
    const QString languages = templ.section(QLatin1Char(';'), 1);
    const QString target = mode64 == QLatin1String("ia64") ? QStringLiteral("Intel64")
                           : mode64 == QLatin1String("x64") ? QStringLiteral("x64")
                                                             : QStringLiteral("Intel");
    db.setSummaryText(kTemplate, target + QLatin1Char(';') + languages);
    // Component attributes change only when the platform does. "Win32" clears the 64-bit bit and
    // any other mode sets it, so attributes 0 under "x64" become 256.
    if (platform != target) {
        for (const Record& row : db.select(QStringLiteral("SELECT `Component`, `Attributes` FROM `Component`"))) {
            // A missing Attributes value counts as 0.
            int attributes = row.integer(2).value_or(0);
            attributes = mode64 == QLatin1String("Win32") ? attributes & ~k64BitComponent
                                                          : attributes | k64BitComponent;
            db.execute(QStringLiteral("UPDATE `Component` SET `Attributes` = ? WHERE `Component` = ?"),
                       Record::of({attributes, row.text(1)}));
        }
    }
}

} // namespace

void EditPackageForRun(const QString& packageNative, QStringList* queue, NewInstanceState& instance,
                       const QString& mode64)
{
    std::unique_ptr<Database> db = openDirect(packageNative);
    if (db) {
        if (queue)
            applyQueuedProperties(*db, packageNative, *queue, instance);
        setPackagePlatform(*db, mode64);
        db->setSummaryInteger(kWordCount, 8);
        db->commit();
    }
    // The queue is emptied even when the package cannot be opened, which drops its properties.
    if (queue)
        queue->clear();
}

void TranslateShortcuts(const QString& packageNative, const QStringList& triples)
{
    std::unique_ptr<Database> db = openDirect(packageNative);
    if (!db)
        return;
    // The texts are walked as triples and an incomplete last triple is ignored. Every shortcut in
    // the matched directory gets the same name and description.
    for (qsizetype i = 0; i + 2 < triples.size(); i += 3) {
        db->execute(QStringLiteral("UPDATE `Shortcut` SET `Name` = ? WHERE `Directory_` = ?"),
                    Record::of({triples[i + 1], triples[i]}));
        db->execute(QStringLiteral("UPDATE `Shortcut` SET `Description` = ? WHERE `Directory_` = ?"),
                    Record::of({triples[i + 2], triples[i]}));
    }
    db->commit();
}

void TranslateProgIds(const QString& packageNative, const QStringList& triples)
{
    std::unique_ptr<Database> db = openDirect(packageNative);
    if (!db)
        return;
    // The description is set while the old ProgId still matches; after the rename, the old key
    // finds no row.
    for (qsizetype i = 0; i + 2 < triples.size(); i += 3) {
        db->execute(QStringLiteral("UPDATE `ProgId` SET `Description` = ? WHERE `ProgId` = ?"),
                    Record::of({triples[i + 2], triples[i]}));
        db->execute(QStringLiteral("UPDATE `ProgId` SET `ProgId` = ? WHERE `ProgId` = ?"),
                    Record::of({triples[i + 1], triples[i]}));
    }
    db->commit();
}

} // namespace tarn::setup
