// Rows of the installer's tables that wixl cannot write, added to a built package with
// SQL as a package author does.
#pragma once

#include "platform/installer/msi_database.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <gtest/gtest.h>

#include <memory>

namespace tarn::installer::testing {

// One edit for edit(): SQL whose ? placeholders take the values in order, the first value going to
// parameter 1.
struct Statement {
    QString sql;
    QVariantList values;
};

// Runs SQL edits on a built package, as a package author does where wixl cannot write
// a table.
inline void edit(const QString& package, const QList<Statement>& statements)
{
    // Opens the package in Direct mode; a failed ASSERT inside this void helper returns from edit
    // only, so the calling test goes on unless it checks HasFatalFailure().
    QString error;
    std::unique_ptr<Database> db = Database::open(package, Database::Mode::Direct, &error);
    ASSERT_TRUE(db) << error.toStdString();
    for (const Statement& s : statements) {
        // Record fields count from 1, so value i fills field i+1: values {QString("K"), 3} give
        // field 1 the text K and field 2 the integer 3.
        Record values(int(s.values.size()));
        for (int i = 0; i < s.values.size(); ++i) {
            // Only a null variant becomes a null field and only an int-typed one an integer; any
            // other type, a qint64 or a bool among them, is bound as its toString() text.
            if (s.values[i].isNull())
                values.setNull(i + 1);
            else if (s.values[i].typeId() == QMetaType::Int)
                values.setInteger(i + 1, s.values[i].toInt());
            else
                values.setText(i + 1, s.values[i].toString());
        }
        // Statements run in list order; the first that fails stops the rest and skips the commit,
        // and the message names its SQL and the database's last error.
        ASSERT_TRUE(db->execute(s.sql, values)) << s.sql.toStdString() << ": " << db->lastError().toStdString();
    }
    ASSERT_TRUE(db->commit());
}

// MoveFile rows are keyed by FileKey; SourceName, DestName and SourceFolder may be null,
// DestFolder and Options may not.
inline const QString CreateMoveFile = QStringLiteral(
    "CREATE TABLE `MoveFile` (`FileKey` CHAR(72) NOT NULL, `Component_` CHAR(72) NOT NULL, `SourceName` CHAR(255), "
    "`DestName` CHAR(255), `SourceFolder` CHAR(72), `DestFolder` CHAR(72) NOT NULL, `Options` SHORT NOT NULL "
    "PRIMARY KEY `FileKey`)");
// DuplicateFile, unlike MoveFile, lets DestFolder be null.
inline const QString CreateDuplicateFile = QStringLiteral(
    "CREATE TABLE `DuplicateFile` (`FileKey` CHAR(72) NOT NULL, `Component_` CHAR(72) NOT NULL, `File_` CHAR(72) "
    "NOT NULL, `DestName` CHAR(255), `DestFolder` CHAR(72) PRIMARY KEY `FileKey`)");

// Rows of the file tables, each value a parameter.
inline const QString InsertRemoveFile = QStringLiteral("INSERT INTO `RemoveFile` (`FileKey`, `Component_`, `FileName`, "
                                                      "`DirProperty`, `InstallMode`) VALUES (?, ?, ?, ?, ?)");
// Seven parameters in column order; give Options as an int, since edit binds any non-int value as
// text.
inline const QString InsertMoveFile = QStringLiteral("INSERT INTO `MoveFile` (`FileKey`, `Component_`, `SourceName`, "
                                                    "`DestName`, `SourceFolder`, `DestFolder`, `Options`) VALUES (?, ?, ?, ?, ?, ?, ?)");

// The searches' locator tables, which wixl writes only when a package searches.
inline const QString CreateDrLocator = QStringLiteral(
    "CREATE TABLE `DrLocator` (`Signature_` CHAR(72) NOT NULL, `Parent` CHAR(72), `Path` CHAR(255), `Depth` SHORT "
    "PRIMARY KEY `Signature_`, `Parent`, `Path`)");
// IniLocator keys on Signature_ alone, where DrLocator keys on Signature_, Parent and Path
// together.
inline const QString CreateIniLocator = QStringLiteral(
    "CREATE TABLE `IniLocator` (`Signature_` CHAR(72) NOT NULL, `FileName` CHAR(255) NOT NULL, `Section` CHAR(96) "
    "NOT NULL, `Key` CHAR(128) NOT NULL, `Field` SHORT, `Type` SHORT PRIMARY KEY `Signature_`)");

// IniFile requires a Value; RemoveIniFile below, otherwise the same column for column, lets it be
// null.
inline const QString CreateIniFile = QStringLiteral(
    "CREATE TABLE `IniFile` (`IniFile` CHAR(72) NOT NULL, `FileName` CHAR(255) NOT NULL, `DirProperty` CHAR(72), "
    "`Section` CHAR(96) NOT NULL, `Key` CHAR(128) NOT NULL, `Value` CHAR(255) NOT NULL, `Action` SHORT NOT NULL, "
    "`Component_` CHAR(72) NOT NULL PRIMARY KEY `IniFile`)");
inline const QString CreateRemoveIniFile = QStringLiteral(
    "CREATE TABLE `RemoveIniFile` (`RemoveIniFile` CHAR(72) NOT NULL, `FileName` CHAR(255) NOT NULL, `DirProperty` "
    "CHAR(72), `Section` CHAR(96) NOT NULL, `Key` CHAR(128) NOT NULL, `Value` CHAR(255), `Action` SHORT NOT NULL, "
    "`Component_` CHAR(72) NOT NULL PRIMARY KEY `RemoveIniFile`)");

// Four CREATE statements, for ProgId, Extension, Verb and MIME; Extension is keyed by Extension
// with Component_, and Verb by Extension_ with Verb.
inline const QString CreateFileTypeTables[] = {
    QStringLiteral("CREATE TABLE `ProgId` (`ProgId` CHAR(255) NOT NULL, `ProgId_Parent` CHAR(255), `Class_` CHAR(38), "
                   "`Description` CHAR(255), `Icon_` CHAR(72), `IconIndex` SHORT PRIMARY KEY `ProgId`)"),
    QStringLiteral("CREATE TABLE `Extension` (`Extension` CHAR(255) NOT NULL, `Component_` CHAR(72) NOT NULL, "
                   "`ProgId_` CHAR(255), `MIME_` CHAR(64), `Feature_` CHAR(38) NOT NULL PRIMARY KEY `Extension`, "
                   "`Component_`)"),
    QStringLiteral("CREATE TABLE `Verb` (`Extension_` CHAR(255) NOT NULL, `Verb` CHAR(32) NOT NULL, `Sequence` SHORT, "
                   "`Command` CHAR(255), `Argument` CHAR(255) PRIMARY KEY `Extension_`, `Verb`)"),
    QStringLiteral("CREATE TABLE `MIME` (`ContentType` CHAR(64) NOT NULL, `Extension_` CHAR(255) NOT NULL, `CLSID` "
                   "CHAR(38) PRIMARY KEY `ContentType`)"),
};

} // namespace tarn::installer::testing
