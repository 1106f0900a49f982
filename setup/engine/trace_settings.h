// The settings of one installer run that the trace log records before the installer's
// own log.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace tarn::setup {

struct TraceSettingsBlock {
    QString wizardCaption;
    QDateTime time;
    QStringList variables;  // name, value, ...
    QStringList properties; // name, value, ...
    QString packagePath;
    QString productCode;
    QString dataFolder;
    QString mediaFolder;
    QString installerFolder;
};

} // namespace tarn::setup
