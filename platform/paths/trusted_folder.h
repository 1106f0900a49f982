// A folder named by an absolute path that this run may trust: reached from "/" one name
// at a time through handles, so that no account but root and the running one can have
// chosen where the path leads. Trust follows ownership, not only the way a name is
// reached: whoever may change a folder on the way may put a link to anywhere, or a
// folder of their own, at the next name at any moment.
#pragma once

#include "platform/files/below_folder.h"
#include "platform/files/file_handle.h"

#include <QString>

#include <sys/types.h>

namespace tarn::paths {

// What the folder is opened for. The machine root: a refusal offers another root as the
// way out. The folder of a file a run as root is about to start or load: the folder may
// be sticky, as /tmp (the file is judged on its own), and a refusal names the folder or
// link and gives the rule, as files::WhyRootMayNotRun() does.
enum class TrustedFor { MachineRoot, RootsStart };

// Opens the folder at `absolutePath` ("/a/b/c") by walking from "/". Every folder on
// the way, "/" and the folder itself included, must belong to root or the running
// account and be writable by no other account; a folder others may write (as /tmp) is
// passed only with its sticky bit set, so that only the owner of its next name, who
// must be root or the running account, can change that name; the folder itself never.
// A link on the way is followed only when root or the running account owns it, its
// target walked by the same rule. With MissingFolders::Make, missing folders are made
// (the running account's, writable by it alone: files::SharedFolderMode(), the last one
// `lastFolderMode`, whatever else the umask says: files::MakeFolderAt()). Invalid, with `why` naming the
// folder, its owner and what to do instead, when any of this fails.
files::FileHandle OpenTrustedFolder(const QString& absolutePath, files::MissingFolders missing, QString* why,
                                    mode_t lastFolderMode = 0755, TrustedFor purpose = TrustedFor::MachineRoot);

} // namespace tarn::paths
