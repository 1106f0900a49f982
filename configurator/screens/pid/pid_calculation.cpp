/*
 * Turns T'do and Texc into whole-number regulator gains. CalculatePIDGains first replaces an
 * out-of-range Texc and then runs either the exciter-field or the main-field formula. It checks
 * that every double is finite and rounds each gain through WholeGain. Any failure sets the
 * outcome's failure kind and leaves its gains empty.
 */
#include "configurator/screens/pid/pid_calculation.h"

#include "configurator/link/common/number_format.h"

#include <cmath>
#include <limits>

namespace tarn::screens::pid {

namespace {

bool AllFinite(const PidGains& g)
{
    return std::isfinite(g.KP) && std::isfinite(g.KI) && std::isfinite(g.KD);
}

} // namespace

std::optional<PidGains> CalculateExciterFieldGains(double tdo, double texc, double x)
{
    // With x = 0, p would be an infinite division, so no gains are given.
    if (x == 0)
        return std::nullopt;
    const double T = tdo;
    const double E = texc;
    const double p = -4 / x;
    const double q = p / 4;
    const double r = 5 * p;

    const double p2 = p * p;
    const double q2 = q * q;
    const double r2 = r * r;
    const double p3 = p2 * p;
    const double q3 = q2 * q;
    const double pq = p * q;

    // s·(1 + s·T)·(1 + s·E), negated, at the real root and at the complex root.
    const double C = -(r * (1 + T * r) * (1 + E * r));
    const double A = -(p + (T + E) * (p2 - q2) + (T * E) * (p3 - 3 * (p * q2)));
    const double B = -(q + 2 * pq * (T + E) + (T * E) * (3 * (q * p2) - q3));
    // Cramer's rule on r·KP + KI + r²·KD = C, p·KP + KI + (p² − q²)·KD = A,
    // q·KP + 2·pq·KD = B. D = −q·((p − r)² + q²) is never 0 for a finite x.
    const double D = ((-q3 - q * r2) - q * p2) + 2 * (pq * r);
    // The check guards against a zero determinant; a denominator that is infinite or NaN shows up
    // later as non-finite gains.
    if (D == 0)
        return std::nullopt;

    PidGains g;
    // Each gain is the determinant with that gain's column replaced by (C, A, B), divided by D.
    g.KP = ((-B) * (r2 - (p2 - q2)) - (2 * pq) * (A - C)) / D;
    g.KI = (p * (r2 * B - (2 * pq) * C) - A * (q * r2 - 2 * (pq * r)) + (p2 - q2) * (q * C - r * B)) / D;
    g.KD = ((-q) * (C - A) - B * (p - r)) / D;
    return g;
}

std::optional<PidGains> CalculateMainFieldGains(double tdo)
{
    // For example, T'do = 8 gives a = 1.5 and p ≈ −2.667.
    const double a = tdo / 8 + 0.5;
    if (a == 0)
        return std::nullopt;
    const double p = -4 / a;
    PidGains g;
    g.KP = (-2 * p * tdo) - 1;
    g.KI = (p * p + (p / 5) * (p / 5)) * tdo;
    g.KD = 0;
    return g;
}

std::optional<qint32> WholeGain(double gain)
{
    if (!std::isfinite(gain))
        return std::nullopt;
    // Two decimals first, as the program writes them with "###0.00".
    const double twoDecimals = tarn::link::FormatNumber(gain, QStringLiteral("###0.00"), u'.').toDouble();
    const double whole = std::nearbyint(twoDecimals); // half to even in the default mode
    // NaN fails every comparison, so isfinite must be checked apart from the range test.
    if (!std::isfinite(whole) || whole > std::numeric_limits<qint32>::max() ||
        whole < std::numeric_limits<qint32>::min())
        return std::nullopt;
    return static_cast<qint32>(whole);
}

CalculationOutcome CalculatePIDGains(double tdo, double texc, bool mainField)
{
    CalculationOutcome out;
    out.mainField = mainField;
    // Example: with T'do = 6 the allowed Texc runs from 0.12 to 3, so a Texc of 4 becomes 1.0.
    if (texc > tdo / 2 || texc < tdo / 50)
        texc = tdo / 6;
    out.texcUsed = texc;

    const std::optional<PidGains> raw =
        mainField ? CalculateMainFieldGains(tdo) : CalculateExciterFieldGains(tdo, texc, tdo / 3 + 0.5);
    if (!raw) {
        out.failure = CalculationFailure::DivisionByZero;
        return out;
    }
    // Finite doubles are checked first so that an infinite or NaN gain is reported as Overflow.
    if (!AllFinite(*raw)) {
        out.failure = CalculationFailure::Overflow;
        return out;
    }
    const std::optional<qint32> kp = WholeGain(raw->KP);
    const std::optional<qint32> ki = WholeGain(raw->KI);
    const std::optional<qint32> kd = WholeGain(raw->KD);
    if (!kp || !ki || !kd) {
        out.failure = CalculationFailure::Overflow;
        return out;
    }
    // Kg is always 1; only KP, KI and KD come from the calculation.
    out.gains = WholeGains{*kp, *ki, *kd, 1};
    return out;
}

} // namespace tarn::screens::pid
