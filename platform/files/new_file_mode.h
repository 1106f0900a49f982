// The mode a file made by this process gets: what an installed or exported file carries,
// so that what an administrator installs for all users is readable by all of them.
#pragma once

#include <sys/types.h>

namespace tarn::files {

// The umask's share of 0666, or of 0777 for a program (0644 and 0755 under the usual
// umask 022).
mode_t NewFileMode(bool program);
// The same under the umask given: a run that places many files asks ProcessUmask() once.
mode_t NewFileMode(bool program, mode_t umask);
// The process's umask as the system reports it, without changing it; while a
// ModesForAllUsers of this thread lives, the one it holds.
mode_t ProcessUmask();

// While it lives, what this process makes is readable by every account whatever umask
// it was started with (umask 022: 0644 for files, 0755 for programs and folders), as
// package managers install what is meant for every account; the umask comes back when
// it goes. Only for an install for all users (forAllUsers), and for the span of that
// install: the umask is the whole process's, and what other threads make meanwhile is
// made in folders of their own that only this account may enter. For any run, the
// umask is read once when it starts and stands for the whole run on this thread: a run
// makes hundreds of folders and files, each asking for its mode.
class ModesForAllUsers {
public:
    explicit ModesForAllUsers(bool forAllUsers);
    ~ModesForAllUsers();
    ModesForAllUsers(const ModesForAllUsers&) = delete;
    ModesForAllUsers& operator=(const ModesForAllUsers&) = delete;

private:
    bool set_ = false;
    mode_t before_ = 0;
    mode_t umask_ = 0;
    const mode_t* outer_ = nullptr;
};

} // namespace tarn::files
