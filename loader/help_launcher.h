#pragma once
// Opens the loader's help file with the desktop's viewer. The viewer gets the
// path as one argument of its own, never through a shell.
#include <QString>
#include <QStringList>

#include <functional>

namespace tarn::loader {

class HelpLauncher {
public:
    using Finder = std::function<QString()>;   // the viewer program, empty when none
    using Starter = std::function<bool(const QString& program, const QStringList& arguments)>;

    HelpLauncher();   // xdg-open from PATH, started detached
    HelpLauncher(Finder finder, Starter starter);

    // Empty when the viewer was started, else the text to show the user.
    QString open(const QString& helpFile) const;

private:
    Finder finder_;
    Starter starter_;
};

// The help file beside the program.
QString helpFileIn(const QString& programFolder);

} // namespace tarn::loader
