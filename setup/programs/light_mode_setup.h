// "Run Light Mode Setup" turns an install script file into a setup program of its own
// for one run: this setup program's image with the script behind it, beside a copy of
// its archive library; afterwards the script file is put back.
#pragma once

#include "setup/engine/archive_library.h"
#include "setup/fileutil/script_file_access.h"

#include <QString>

#include <optional>

namespace tarn::setup {

// A script file standing in as a setup program, in the folder that was opened for it
// once: everything made, renamed and deleted for the run happens in that folder.
class LightModeProgram {
public:
    // Builds the setup program in place of the script file (native paths): file + ".to"
    // = the image of setupProgram followed by the whole script, then the script moves to
    // file + ".nox" and the program takes the script's name. nullopt, with the script
    // file where it was and `why` naming the path and the reason, on any error; an
    // existing file + ".nox" is never replaced.
    static std::optional<LightModeProgram> Build(const QString& scriptFile, const QString& setupProgram, QString* why);

    // The folder of the script file.
    const ScriptFolder& folder() const { return folder_; }

    // Undoes Build after the run: file + ".nox" takes the script's name back from the
    // built program. False with `why` set when it cannot; nothing is deleted then.
    bool Restore(QString* why) const;

private:
    explicit LightModeProgram(ScriptFolder folder) : folder_(std::move(folder)) {}

    ScriptFolder folder_;
};

} // namespace tarn::setup
