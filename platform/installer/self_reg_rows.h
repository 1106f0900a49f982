// SelfReg: the libraries of a package that register themselves, as "Register Library"
// registers one (platform/process/server_registration.h): registered once the
// installation's files are in place, unregistered before a removal takes them away.
// The registration is the library's own code, which no journal sees: the session
// registers only after its last chance to cancel, and undoes what it did when a later
// step fails.
#pragma once

#include "platform/installer/row_context.h"

#include <QString>
#include <QStringList>

namespace tarn::installer {

// Registers the libraries of the installed components; `done` gets each one registered
// (native paths). False with the reason in `error` at the first that fails.
bool registerSelfRegRows(const RowContext& rows, QStringList& done, QString* error);
// Unregisters the libraries of the removed components, before their files go; `done`
// gets each one unregistered. False with the reason at the first that fails.
bool unregisterSelfRegRows(const RowContext& rows, QStringList& done, QString* error);
// Undoes registrations (registered true) or unregistrations of a run that failed, the
// latest first, once its files are back in place.
void undoSelfRegistrations(const QStringList& files, bool registered);

} // namespace tarn::installer
