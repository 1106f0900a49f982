// What a run as root may start or load: only a file that no other account could have
// changed. Whoever may write the file, or any folder above it, may put their own code
// at its name whenever they like, and root would run it with root's rights.
#pragma once

#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

namespace tarn::files {

// A refusal of a start as root, in the words each such refusal uses: the path, the
// reason, and the rule.
QString RootStartRefusal(const QString& path, const QString& reason);
// The reasons: another account owns the entry; others than root may write it.
QString NotRootsText(uid_t owner);
QString WrittenBesidesRootText(int fd, const struct stat& status);

// Empty when the running account is not root, or when the file held by `fileFd`, which
// lies in the folder held by `folderFd`, and every folder above that one up to "/"
// belong to root and no other account may write them. A folder others may write is
// passed only with its sticky bit set (as /tmp): then only the owner of a name in it
// may change that name, and the name on the way, checked before it, is root's.
// Otherwise the reason, naming the file or folder, its owner and why it is refused.
// The check holds for the handle: what is then started or loaded through it
// (HeldName()) is what was checked, whatever its name leads to meanwhile.
QString WhyRootMayNotRun(int folderFd, int fileFd);

// The same for a folder that a start searches for the files it loads (a program's
// library folders): empty when the running account is not root, or when the folder held
// by `folderFd` and every folder above it belong to root and no other account may write
// them. The folder itself may not be open to others even with its sticky bit: anyone
// could then add a name the search finds.
QString WhyRootMayNotLoadFrom(int folderFd);

} // namespace tarn::files
