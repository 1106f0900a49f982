/*
 * Finds the SelfReg libraries of the components being installed or removed and registers or
 * unregisters each one in turn, listing those done so that a failed run can reverse them, latest
 * first, with undoSelfRegistrations().
 */
#include "platform/installer/self_reg_rows.h"

#include "platform/paths/native_files.h"
#include "platform/paths/paths.h"
#include "platform/process/server_registration.h"

namespace tarn::installer {

namespace {

// The SelfReg rows' libraries whose component is in `components`, as native paths.
QStringList selfRegFiles(const RowContext& rows, const QSet<QString>& components)
{
    QStringList out;
    if (!rows.db.tableExists(QStringLiteral("SelfReg")))
        return out;
    for (const Record& r : rows.db.select(QStringLiteral("SELECT `File_` FROM `SelfReg`")))
        if (const FileRow* f = rows.model.file(r.text(1)); f && components.contains(f->component))
            out.append(paths::toNative(rows.format(QStringLiteral("[#%1]").arg(f->key))));
    return out;
}

bool registerEach(const QStringList& files, bool doRegister, QStringList& done, QString* error)
{
    for (const QString& file : files) {
        if (!doRegister && !paths::IsFileAt(file))
            continue; // gone already: nothing left to unregister
        QString why;
        if (!process::RegisterServerFile(file, doRegister, &why)) {
            *error = QStringLiteral("The library %1 of the installer package could not be %2: %3")
                         .arg(file, doRegister ? QStringLiteral("registered") : QStringLiteral("unregistered"), why);
            // Stopping at the first failure leaves `done` holding only the libraries already
            // changed, the ones to undo.
            return false;
        }
        done.append(file);
    }
    return true;
}

} // namespace

bool registerSelfRegRows(const RowContext& rows, QStringList& done, QString* error)
{
    return registerEach(selfRegFiles(rows, rows.installing), true, done, error);
}

bool unregisterSelfRegRows(const RowContext& rows, QStringList& done, QString* error)
{
    return registerEach(selfRegFiles(rows, rows.removing), false, done, error);
}

void undoSelfRegistrations(const QStringList& files, bool registered)
{
    // Reverse order undoes the latest change first; each call's result is not checked, so one that
    // fails does not stop the rest.
    for (auto it = files.crbegin(); it != files.crend(); ++it)
        process::RegisterServerFile(*it, !registered);
}

} // namespace tarn::installer
