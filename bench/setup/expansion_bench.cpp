// Times variable expansion against the plain rule it keeps (for each variable in store
// order, every reference the text holds at that moment is replaced; passes repeat
// while the text changes), written here as plainly as it reads, on the shapes of text
// scripts give it:
//   - a doubling chain (each value holds two references to the one before), whose
//     result doubles with every step of depth, at depth 16 and 21 (4 Mi characters);
//   - a text of N references to a few variables (ten in the store);
//   - a text of N references to as many different variables (100,000 in the store),
//     where the plain rule's pass over every variable is not run beyond a bound of work;
// for N of 100, 1,000, 10,000 and 100,000. Prints each side's cost per reference
// (median and best of the rounds, which interleave the sides and the shapes) and the
// machine's load.
// Goals: the cost per reference at 100,000 references within 1.5 times that at 100,
// and never slower than the plain rule. Benchmarks print, they do not fail on noise:
// the exit status is 1 only when the two disagree on a result.
//   taskset -c 2,3 setup_expansion_bench [--rounds N]
#include "bench/support/machine_load.h"
#include "bench/support/rounds_option.h"
#include "bench/support/median.h"
#include "setup/engine/script_variables.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Store = std::vector<std::pair<QString, QString>>;

// The rule as plainly as it reads: QString's own search and replace, case ignored.
QString plainExpansion(const Store& store, const QString& input)
{
    const auto pass = [&](QString text) {
        for (const auto& [name, value] : store) {
            if (!text.contains(u'$'))
                break;
            text.replace(u'$' + name + u'$', value, Qt::CaseInsensitive);
        }
        return text;
    };
    QString previous = input;
    QString text = pass(input);
    for (int n = 1; n < tarn::setup::ScriptVariables::kMaxExpansionPasses; ++n) {
        if (text == previous || !text.contains(u'$'))
            break;
        previous = text;
        text = pass(previous);
    }
    return text;
}

struct Shape {
    QString name;
    Store store;
    QString text;
    double references = 0;
    bool runPlain = true;
};

struct Figures {
    std::vector<double> engine, plain; // nanoseconds per reference
};

double seconds(const std::function<void()>& run)
{
    QElapsedTimer timer;
    timer.start();
    run();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

std::vector<Shape> shapes()
{
    std::vector<Shape> out;
    Store chain{{QStringLiteral("D0"), QStringLiteral("ab")}};
    for (int i = 1; i <= 21; ++i)
        chain.push_back({QStringLiteral("D%1").arg(i), QStringLiteral("$D%1$$D%1$").arg(i - 1)});
    for (const int depth : {16, 21})
        out.push_back({QStringLiteral("doubling chain, depth %1").arg(depth), chain, QStringLiteral("$D%1$").arg(depth),
                       static_cast<double>((1 << (depth + 1)) - 1)});
    Store few;
    for (int i = 0; i < 10; ++i)
        few.push_back({QStringLiteral("W%1").arg(i), QStringLiteral("word%1").arg(i)});
    Store many;
    for (int i = 0; i < 100000; ++i)
        many.push_back({QStringLiteral("V%1").arg(i), QStringLiteral("value%1").arg(i)});
    for (const int n : {100, 1000, 10000, 100000}) {
        QString text;
        for (int i = 0; i < n; ++i)
            text += QStringLiteral("$w%1$ ").arg(i % 10);
        out.push_back({QStringLiteral("%1 references to 10 variables").arg(n), few, text, double(n)});
    }
    for (const int n : {100, 1000, 10000, 100000}) {
        QString text;
        for (int i = 0; i < n; ++i)
            text += QStringLiteral("$v%1$ ").arg(i);
        // The plain rule scans the text once for each of the 100,000 variables.
        const bool plain = double(text.size()) * double(many.size()) <= 2e9;
        out.push_back({QStringLiteral("%1 references to as many variables").arg(n), many, text, double(n), plain});
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = tarn::bench::RoundsOption(app.arguments(), 5);
    const std::vector<Shape> all = shapes();
    std::vector<Figures> figures(all.size());
    std::printf("load at the start: %s\n", tarn::bench::machineLoad().constData());
    std::vector<std::unique_ptr<tarn::setup::ScriptVariables>> stores;
    for (const Shape& shape : all) {
        stores.push_back(std::make_unique<tarn::setup::ScriptVariables>());
        for (const auto& [name, value] : shape.store)
            stores.back()->AssignVariable(name, value, QStringLiteral("Bench"));
    }
    // Each round runs every shape once: a machine whose speed drifts during the run
    // (the cores of a shared host do) weighs on every shape alike.
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t s = 0; s < all.size(); ++s) {
            const Shape& shape = all[s];
            const tarn::setup::ScriptVariables& vars = *stores[s];
            // Enough runs of a small text for a measurable time.
            const int repeats = std::max(1, static_cast<int>(20000 / shape.references));
            QString engineResult, plainResult;
            const double engine = seconds([&] {
                for (int r = 0; r < repeats; ++r)
                    engineResult = vars.ExpandVariables(shape.text);
            });
            figures[s].engine.push_back(engine * 1e9 / repeats / shape.references);
            if (shape.runPlain) {
                const double plain = seconds([&] {
                    for (int r = 0; r < repeats; ++r)
                        plainResult = plainExpansion(shape.store, shape.text);
                });
                figures[s].plain.push_back(plain * 1e9 / repeats / shape.references);
                if (plainResult != engineResult) {
                    std::fprintf(stderr, "%s: the results differ\n", qPrintable(shape.name));
                    return 1;
                }
            }
        }
    }
    using tarn::bench::median;
    const auto best = [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); };
    std::printf("%d rounds; nanoseconds per reference replaced, median (best)\n", rounds);
    for (std::size_t s = 0; s < all.size(); ++s) {
        const Figures& f = figures[s];
        std::printf("%-40s engine %9.1f (%9.1f)", qPrintable(all[s].name), median(f.engine), best(f.engine));
        if (f.plain.empty())
            std::printf("   plain rule not run (%.0e characters to scan)\n",
                        double(all[s].text.size()) * double(all[s].store.size()));
        else
            std::printf("   plain %9.1f (%9.1f)   engine / plain %.2f\n", median(f.plain), best(f.plain),
                        median(f.engine) / median(f.plain));
    }
    // Growth from 100 to 100,000 references, per shape of many references.
    for (const char* kind : {"to 10 variables", "to as many variables"}) {
        double at100 = 0, at100k = 0;
        for (std::size_t s = 0; s < all.size(); ++s) {
            if (!all[s].name.endsWith(QLatin1String(kind)))
                continue;
            if (all[s].references == 100)
                at100 = median(figures[s].engine);
            if (all[s].references == 100000)
                at100k = median(figures[s].engine);
        }
        std::printf("references %s: cost per reference at 100,000 / at 100: %.2f (goal <= 1.5)\n", kind,
                    at100k / at100);
    }
    std::printf("load at the end: %s\n", tarn::bench::machineLoad().constData());
    return 0;
}
