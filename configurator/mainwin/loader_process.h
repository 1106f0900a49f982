// The firmware loader as its own process: started from this program's folder with no
// arguments and no shell; its end is seen through the process's own signal.
#pragma once

#include "configurator/mainwin/main_window_parts.h"

#include <QObject>
#include <QProcess>
#include <QString>

namespace tarn::mainwin {

// The loader's file: "Quillon" in the folder of the running program.
QString LoaderProgramPath();

class QuillonProcess : public QObject, public LoaderProcess {
    Q_OBJECT
public:
    explicit QuillonProcess(QString program = LoaderProgramPath(), QObject* parent = nullptr);
    bool Start(QString* error) override;
    bool IsRunning() const override;

private:
    QString program_;
    QProcess process_;
};

} // namespace tarn::mainwin
