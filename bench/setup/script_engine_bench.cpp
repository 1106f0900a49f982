// Times in-process script runs: a generated script of 10,000 and of 100,000 commands
// over 10,000 variables, run silently, each size 5 times; the figures are the medians
// (the program's own monotonic clock: the engine runs in this process, no line involved).
// The run time must grow linearly with the number of commands: the ratio of the two
// medians is printed with the cost per command, and the program fails when the ratio
// exceeds 11.
#include "setup/engine/engine_context.h"
#include "setup/engine/interpreter.h"
#include "setup/engine/script_reader.h"
#include "tools/scriptpack/script_packer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kVariables = 10000;
constexpr int kRuns = 5;

// Defines the variables before the first command, as a bootstrap would.
class PreloadServices : public tarn::setup::EngineServices {
public:
    void RunBootStrap(tarn::setup::EngineContext& ctx) override
    {
        for (int i = 0; i < kVariables; ++i)
            ctx.ScriptVariables.AssignVariable(QStringLiteral("VAR%1").arg(i), QStringLiteral("v%1").arg(i), QStringLiteral("Bootstrap"));
    }
    void ProcessPendingMessages(int) override {}
};

QString generateScript(int commands)
{
    QString text;
    text.reserve(commands * 60);
    for (int i = 0; i < commands; ++i) {
        const int target = i % kVariables;
        const int source = (i * 7919) % kVariables;
        switch (i % 10) {
        case 0:
            text += QStringLiteral("> Mathematics\n| %1\n| 3\n| 0\n| VAR%2\n").arg(i).arg(target);
            break;
        case 1:
            text += QStringLiteral("> If\n| VAR%1\n| 3\n| v\n| FALSE\n> Set Variable\n| VAR%2\n| $VAR%1$\n> End\n").arg(source).arg(target);
            i += 2;
            break;
        default:
            text += QStringLiteral("> Set Variable\n| VAR%1\n| v$VAR%2$-%3\n").arg(target).arg(source).arg(i % 97);
        }
    }
    return text;
}

double runSeconds(int commands)
{
    const QByteArray stored = tarn::scriptpack::PackScript(generateScript(commands));
    PreloadServices services;
    tarn::setup::EngineContext ctx(&services);
    ctx.lists = tarn::setup::ParseInstallScript(stored);
    ctx.run.SilentMode = true;
    ctx.run.SupportFolder = QStringLiteral("C:\\bench\\");
    QElapsedTimer timer;
    timer.start();
    const auto outcome = tarn::setup::RunScript(ctx, QStringLiteral("C:\\bench\\product.msi"));
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (outcome != tarn::setup::ScriptOutcome::Finished) {
        std::fprintf(stderr, "the run did not finish: %s\n", qPrintable(ctx.lastScriptError));
        std::exit(2);
    }
    return seconds;
}

double medianSeconds(int commands)
{
    std::vector<double> runs;
    for (int run = 0; run < kRuns; ++run)
        runs.push_back(runSeconds(commands));
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir root;
    qputenv("TARN_ROOT", root.path().toLocal8Bit());
    QDir(root.path()).mkpath(QStringLiteral("drive_c/bench"));
    QFile package(root.path() + QStringLiteral("/drive_c/bench/product.msi"));
    if (!package.open(QIODevice::WriteOnly))
        return 2;
    package.close();

    runSeconds(2000); // warm-up
    const double small = medianSeconds(10000);
    const double large = medianSeconds(100000);
    const double ratio = large / small;
    std::printf("median of %d runs each\n", kRuns);
    std::printf("10,000 commands: %.3f s (%.2f us per command)\n", small, small * 1e6 / 10000);
    std::printf("100,000 commands: %.3f s (%.2f us per command)\n", large, large * 1e6 / 100000);
    std::printf("ratio 100,000 / 10,000: %.2f (limit 11)\n", ratio);
    return ratio <= 11.0 ? 0 : 1;
}
