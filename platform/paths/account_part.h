// What an install for all users leaves to each account. The machine root holds the
// machine's part (programs, the machine's registry, common application data), which
// only the account that set the machine up may change; every other account reads it and
// keeps its own part (HKEY_CURRENT_USER and its profile's folders, C:\Users\<account>)
// in a machine root of its own, as Windows keeps HKEY_CURRENT_USER and each profile
// apart from HKEY_LOCAL_MACHINE and Program Files.
#pragma once

#include <QString>

namespace tarn::paths {

// Whether the running account may change the machine root's part: write its registry
// (or, before there is one, the root itself). Asked anew each time, with the effective
// ids of the moment.
bool MayChangeMachine();

// The machine root that holds the running account's own part: the machine root itself
// when the account may change it, else the account's own default root
// ($XDG_DATA_HOME/tarnq750-suite), made private (0700) when missing. Empty, with the
// reason in `why`, when that place is no folder of the account's own that only it may
// change, or is the machine root again.
QString AccountRoot(QString* why = nullptr);

// A file of the machine's common application data that a program writes (a Windows
// path, "C:\ProgramData\..."), as the running account writes it: the machine's own
// where the account may change the machine, else the account's own copy at the same
// place of its own root's drive C:, as Windows keeps apart for each user what a program
// without rights there writes to the machine's folders. Its folder is made. Empty when
// the path cannot be mapped or the account has no root of its own (AccountRoot()).
QString CommonDataFileToWrite(const QString& windowsPath);
// The same file to read: the account's own copy when it has one, else the machine's.
QString CommonDataFileToRead(const QString& windowsPath);

// The account that may change the machine root's part, by name: the owner of its
// registry (of the root itself before there is one).
QString MachineOwnerName();

// Whether the machine root's records (its registry) can have been changed by no other
// account than this one and the administrator (root): the root folder and its registry
// belong to one of them and nobody else may write them. Places outside the root that
// such records name are taken from them; others' records name nothing outside the root.
bool MachineRecordsAreOwn();

// The account running this program, by name, from the password database.
QString AccountName();

} // namespace tarn::paths
