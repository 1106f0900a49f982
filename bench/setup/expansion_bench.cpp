// Times one expansion of a doubling chain of variables (each value holds two
// references to the one before), whose result doubles with every step of depth. The
// time must grow linearly with the result: the program prints the cost per character
// at depth 16 and at depth 21 (4 Mi characters, the length limit) and fails when the
// deeper chain costs more than three times as much per character.
#include "setup/engine/script_variables.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

namespace {

// The best of a few runs, in seconds, and the result's length.
double expandSeconds(const tarn::setup::ScriptVariables& vars, int depth, qsizetype* length)
{
    double best = 1e9;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QString result = vars.ExpandVariables(QStringLiteral("$D%1$").arg(depth));
        best = std::min(best, static_cast<double>(timer.nsecsElapsed()) / 1e9);
        *length = result.size();
    }
    return best;
}

} // namespace

int main()
{
    tarn::setup::ScriptVariables vars;
    vars.AssignVariable(QStringLiteral("D0"), QStringLiteral("ab"), QStringLiteral("Bench"));
    for (int i = 1; i <= 21; ++i)
        vars.AssignVariable(QStringLiteral("D%1").arg(i), QStringLiteral("$D%1$$D%1$").arg(i - 1), QStringLiteral("Bench"));

    qsizetype shortLength = 0;
    qsizetype longLength = 0;
    const double shortTime = expandSeconds(vars, 16, &shortLength);
    const double longTime = expandSeconds(vars, 21, &longLength);
    const double shortPerChar = shortTime * 1e9 / static_cast<double>(shortLength);
    const double longPerChar = longTime * 1e9 / static_cast<double>(longLength);
    std::printf("depth 16: %lld characters in %.4f s (%.1f ns per character)\n", static_cast<long long>(shortLength), shortTime, shortPerChar);
    std::printf("depth 21: %lld characters in %.4f s (%.1f ns per character)\n", static_cast<long long>(longLength), longTime, longPerChar);
    const double ratio = longPerChar / shortPerChar;
    std::printf("cost per character, depth 21 / depth 16: %.2f (limit 3)\n", ratio);
    return ratio <= 3.0 ? 0 : 1;
}
