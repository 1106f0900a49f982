#pragma once
// Opens the loader's help file with the desktop's viewer. The viewer gets the
// path as one argument of its own, never through a shell.
#include <QString>
#include <QStringList>

#include <functional>

namespace tarn::loader {

class HelpLauncher {
public:
    // How the opener let the user down: it could not be started; it found no viewer for
    // the file (the opener's own status for that); or it, or the viewer it started, ended
    // in failure with another status (-1 for an end by a signal), after which the file
    // may well have been shown.
    enum class Failure { NotStarted, NoViewer, EndedInFailure };
    using Finder = std::function<QString()>;   // the viewer program, empty when none
    // Starts the program and returns; `failed` runs later, from the event loop, when it
    // could not be started or ended in failure, with its exit status.
    using Starter = std::function<void(const QString& program, const QStringList& arguments,
                                       std::function<void(Failure, int status)> failed)>;
    using Report = std::function<void(const QString& text)>;

    HelpLauncher();   // xdg-open from PATH, followed until it ends
    HelpLauncher(Finder finder, Starter starter);

    // Empty when the viewer was started, else the text to show the user; when the
    // viewer then fails, `report` gets the text to show.
    QString open(const QString& helpFile, Report report) const;

private:
    Finder finder_;
    Starter starter_;
};

// The help file beside the program.
QString helpFileIn(const QString& programFolder);

} // namespace tarn::loader
