// A loader wired to the simulator on a pseudo-terminal: a fresh machine root with
// the simulator as COM3, the loader's port settings pointing there, and a
// recording view in place of the window.
#pragma once

#include "configurator/link/common/timing.h"
#include "loader/loader_controller.h"
#include "loader/loader_settings.h"
#include "loader/port_settings.h"
#include "tests/loader/recording_view.h"
#include "tests/support/regsim_process.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <memory>

namespace tarn::loader::test {

inline constexpr int kSimPort = 3;

// The loader's pauses at half length; the waits the unit's answer has to beat keep
// their full length, so every exchange sees what a unit would send.
inline constexpr double kTestTimeScale = 0.5;

inline tarn::test::RegSimOptions simOptions(bool bootLoader = false, QStringList faults = {})
{
    tarn::test::RegSimOptions options;
    options.bootLoader = bootLoader;
    options.faults = std::move(faults);
    return options;
}

class LoaderOnRegsim {
public:
    explicit LoaderOnRegsim(tarn::test::RegSimOptions options = {})
    {
        options.port = kSimPort;
        sim = std::make_unique<tarn::test::RegSim>(options);
        tarn::setTimeScale(kTestTimeScale);
        SaveCommSetting(QStringLiteral("COM%1").arg(kSimPort));
        programFolder = sim->root() + QStringLiteral("/program");
        QDir().mkpath(programFolder);
        controller = std::make_unique<LoaderController>(context, view, programFolder);
        controller->load();
    }
    ~LoaderOnRegsim() { tarn::setTimeScale(1.0); }

    bool running() const { return sim->isRunning(); }

    // The bytes the simulator heard at its own speed, in order.
    QByteArray heard() const { return sim->heard(); }

    QString writeFile(const QString& name, const QByteArray& content) const
    {
        const QString path = sim->root() + QLatin1Char('/') + name;
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(content);
        return path;
    }

    std::unique_ptr<tarn::test::RegSim> sim;
    LoaderContext context;
    RecordingView view;
    QString programFolder;
    std::unique_ptr<LoaderController> controller;
};

// A firmware image made the way a build makes one: objcopy from a binary.
inline QString objcopyImage(const QString& folder, int bytes)
{
    const QString objcopy = QStringLiteral("objcopy");
    QFile bin(folder + QStringLiteral("/firmware.bin"));
    if (!bin.open(QIODevice::WriteOnly))
        return {};
    QByteArray data;
    for (int i = 0; i < bytes; ++i)
        data.append(char((i * 37 + 11) & 0xFF));
    bin.write(data);
    bin.close();
    const QString image = folder + QStringLiteral("/firmware.S19");
    QProcess run;
    run.start(objcopy, {QStringLiteral("-I"), QStringLiteral("binary"), QStringLiteral("-O"), QStringLiteral("srec"),
                        bin.fileName(), image});
    if (!run.waitForFinished(30000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return {};
    return image;
}

} // namespace tarn::loader::test
