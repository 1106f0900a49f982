// Times a generated script (10,000 variable definitions, then a mix of arithmetic,
// conditions and assignments over them) run silently: in this process through the
// engine, and as the setup program itself (`setup /s` with the script packed behind
// it, a whole process: start-up, bootstrap, the run and the end).
//
// Rounds interleave the sides so that a change in the machine's load falls on all.
// Each round runs through the engine ten scripts of 10,000 mixed commands and one of
// 100,000 (the same amount of work each way), then the program on the 100,000-command
// script, and on an empty one for its start-up. The figures are cost per command run
// (definitions included), median and best of the rounds, with the machine's load; the
// engine's reading of the script (which the program does before its run, and the
// engine's figures leave out) is printed beside them.
//
// The limit (exit status 1 when crossed): the run time grows linearly with the number
// of commands. The median over the rounds of the 100,000-command cost per command
// over the 10,000-command one must stay under 3; linear is 1 (a loaded machine has
// been seen to give up to 1.9: the larger run faults in memory the smaller ones find
// ready), and a command whose work grows with the run, such as a pass over
// everything the run has done, gives about 10 here. The goal the
// program is held to, printed beside: its cost per command as a whole process at most
// 1.5 times the engine's. Two ratios are printed: against the engine's run alone (what
// the goal first named) and against the engine's reading of the script plus its run,
// the same work the program does between its start-up and its end. Run by hand,
// pinned to two cores:
//   taskset -c 2,3 setup_script_engine_bench [--rounds N]
#include "bench/support/machine_load.h"
#include "bench/support/rounds_option.h"
#include "bench/support/median.h"
#include "bench/support/packed_setup.h"
#include "setup/engine/engine_context.h"
#include "setup/engine/interpreter.h"
#include "setup/engine/script_reader.h"
#include "tools/scriptpack/script_packer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kVariables = 10000;
constexpr int kSmall = 10000;
constexpr int kLarge = 100000;
constexpr int kSmallRepeats = kLarge / kSmall;
constexpr double kLinearityLimit = 3.0;
constexpr double kProgramGoal = 1.5;

class QuietServices : public tarn::setup::EngineServices {
public:
    void ProcessPendingMessages(int) override {}
};

const QString kHeader = QStringLiteral("product-code: {45E0C0DE-1111-4222-8333-944455556666}\n"
                                       "revision-code: {45E0C0DE-2222-4222-8333-944455556666}\n"
                                       "title: Engine Bench\n");

// The definitions, then `commands` of the mix.
QString generateScript(int commands)
{
    QString text = kHeader;
    text.reserve((kVariables + commands) * 60);
    for (int i = 0; i < kVariables; ++i)
        text += QStringLiteral("> Set Variable\n| VAR%1\n| v%1\n").arg(i);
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

double engineSeconds(const QByteArray& stored)
{
    QuietServices services;
    tarn::setup::EngineContext ctx(&services);
    ctx.lists = tarn::setup::ParseInstallScript(stored);
    ctx.run.SilentMode = true;
    ctx.run.SupportFolder = QStringLiteral("C:\\bench\\");
    QElapsedTimer timer;
    timer.start();
    const auto outcome = tarn::setup::RunScript(ctx, QStringLiteral("C:\\bench\\product.msi"));
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (outcome != tarn::setup::ScriptOutcome::Finished) {
        std::fprintf(stderr, "the engine's run did not finish: %s\n", qPrintable(ctx.lastScriptError));
        std::exit(2);
    }
    return seconds;
}

double parseSeconds(const QByteArray& stored)
{
    QElapsedTimer timer;
    timer.start();
    const tarn::setup::ScriptLists lists = tarn::setup::ParseInstallScript(stored);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (lists.commandCount() == 0)
        std::exit(2);
    return seconds;
}

double programSeconds(const QString& program, const QString& machineRoot)
{
    QDir(machineRoot).removeRecursively();
    QDir().mkpath(machineRoot);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TARN_ROOT"), machineRoot);
    process.setProcessEnvironment(env);
    QElapsedTimer timer;
    timer.start();
    process.start(program, {QStringLiteral("/s")});
    const bool finished = process.waitForFinished(600000);
    const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
    if (!finished || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "the program's run failed (%d): %s\n", process.exitCode(),
                     process.readAllStandardError().constData());
        std::exit(2);
    }
    return seconds;
}

struct Side {
    const char* name;
    std::vector<double> perCommand; // microseconds
    void print() const
    {
        std::printf("%-46s median %.2f us, best %.2f us per command\n", name, tarn::bench::median(perCommand),
                    *std::min_element(perCommand.begin(), perCommand.end()));
    }
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = tarn::bench::RoundsOption(app.arguments(), 5);
    QTemporaryDir work;
    const QString root = work.filePath(QStringLiteral("engine-root"));
    qputenv("TARN_ROOT", root.toLocal8Bit());
    QDir(root).mkpath(QStringLiteral("drive_c/bench"));
    QFile package(root + QStringLiteral("/drive_c/bench/product.msi"));
    if (!package.open(QIODevice::WriteOnly))
        return 2;
    package.close();

    const QString smallScript = generateScript(kSmall);
    const QString largeScript = generateScript(kLarge);
    const QByteArray smallStored = tarn::scriptpack::PackScript(smallScript);
    const QByteArray largeStored = tarn::scriptpack::PackScript(largeScript);
    const tarn::bench::SetupTools tools = tarn::bench::BuiltSetupTools();
    const QString largeSetup = work.filePath(QStringLiteral("large"));
    const QString emptySetup = work.filePath(QStringLiteral("empty"));
    if (!tarn::bench::BuildPackedSetup(largeSetup, largeScript, tools)
        || !tarn::bench::BuildPackedSetup(emptySetup, kHeader, tools)) {
        std::fprintf(stderr, "cannot build the setup programs\n");
        return 2;
    }
    const QString programRoot = work.filePath(QStringLiteral("program-root"));

    const double smallCommands = kVariables + kSmall;
    const double largeCommands = kVariables + kLarge;
    Side small{"engine, 10,000 commands (x10 per round):", {}};
    Side large{"engine, 100,000 commands:", {}};
    Side parse{"engine, reading the 100,000-command script:", {}};
    Side program{"setup /s, 100,000 commands, whole process:", {}};
    Side programRun{"setup /s, 100,000 commands, less its start-up:", {}};
    std::vector<double> startUps, linearity, programRatios, programToReadAndRun;
    std::printf("load at the start: %s\n", tarn::bench::machineLoad().constData());
    engineSeconds(smallStored); // warm-up
    for (int round = 0; round < rounds; ++round) {
        double smallTotal = 0;
        for (int i = 0; i < kSmallRepeats; ++i)
            smallTotal += engineSeconds(smallStored);
        const double smallCost = smallTotal * 1e6 / (smallCommands * kSmallRepeats);
        const double largeCost = engineSeconds(largeStored) * 1e6 / largeCommands;
        const double readCost = parseSeconds(largeStored) * 1e6 / largeCommands;
        parse.perCommand.push_back(readCost);
        const double whole = programSeconds(largeSetup + QStringLiteral("/setup"), programRoot);
        const double startUp = programSeconds(emptySetup + QStringLiteral("/setup"), programRoot);
        small.perCommand.push_back(smallCost);
        large.perCommand.push_back(largeCost);
        program.perCommand.push_back(whole * 1e6 / largeCommands);
        programRun.perCommand.push_back((whole - startUp) * 1e6 / largeCommands);
        startUps.push_back(startUp);
        linearity.push_back(largeCost / smallCost);
        programRatios.push_back(whole * 1e6 / largeCommands / largeCost);
        programToReadAndRun.push_back(whole * 1e6 / largeCommands / (largeCost + readCost));
        std::printf("round %d: engine %.2f / %.2f us per command (10,000 / 100,000), program %.3f s whole, start-up "
                    "%.3f s; load %s\n",
                    round + 1, smallCost, largeCost, whole, startUp, tarn::bench::machineLoad().constData());
        std::fflush(stdout);
    }
    using tarn::bench::median;
    std::printf("%d rounds; cost per command run, the 10,000 definitions counted\n", rounds);
    small.print();
    large.print();
    parse.print();
    program.print();
    programRun.print();
    std::printf("program start-up (empty script): median %.3f s, best %.3f s\n", median(startUps),
                *std::min_element(startUps.begin(), startUps.end()));
    const double linear = median(linearity);
    std::printf("engine cost per command, 100,000 / 10,000: median %.2f, best %.2f (limit %.1f)\n", linear,
                *std::min_element(linearity.begin(), linearity.end()), kLinearityLimit);
    std::printf("program (whole process) / engine run per command at 100,000: median %.2f, best %.2f (goal %.1f)\n",
                median(programRatios), *std::min_element(programRatios.begin(), programRatios.end()), kProgramGoal);
    std::printf("program (whole process) / engine reading + run per command at 100,000: median %.2f, best %.2f "
                "(goal %.1f)\n",
                median(programToReadAndRun),
                *std::min_element(programToReadAndRun.begin(), programToReadAndRun.end()), kProgramGoal);
    std::printf("load at the end: %s\n", tarn::bench::machineLoad().constData());
    return linear <= kLinearityLimit ? 0 : 1;
}
