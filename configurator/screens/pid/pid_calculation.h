// Proposed gains of the regulator's voltage loop from the generator's time constants,
// by pole placement: a PID controller on the exciter-field model
// 1 / ((1 + s·T'do)(1 + s·Texc)), or a PI controller on the main-field model
// 1 / (1 + s·T'do). Pure arithmetic; the window only shows what comes out.
#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace tarn::screens::pid {

struct PidGains {
    double KP = 0;
    double KI = 0;
    double KD = 0;
};

// Roots at p ± j·p/4 and 5·p with p = -4 / x. Nothing when x is 0 (a division by zero).
std::optional<PidGains> CalculateExciterFieldGains(double tdo, double texc, double x);

// Roots at p ± j·p/5 with p = -4 / (T'do / 8 + 0.5); KD is 0. Nothing when that
// denominator is 0 (T'do = -4).
std::optional<PidGains> CalculateMainFieldGains(double tdo);

// The gains as the window shows them: whole numbers, Kg always 1.
struct WholeGains {
    qint32 KP = 0;
    qint32 KI = 0;
    qint32 KD = 0;
    qint16 Kg = 1;
};

enum class CalculationFailure {
    DivisionByZero,
    // A gain that does not fit a 32-bit whole number (or no number at all).
    Overflow,
};

struct CalculationOutcome {
    std::optional<WholeGains> gains;   // nothing when the calculation failed
    CalculationFailure failure = CalculationFailure::DivisionByZero;
    bool mainField = false;            // which form ran
    double texcUsed = 0;               // Texc after its replacement
};

// Main-field mode is chosen by cnf item 4 = 100. A Texc above T'do / 2 or below
// T'do / 50 is replaced by T'do / 6 before the calculation.
CalculationOutcome CalculatePIDGains(double tdo, double texc, bool mainField);

// A gain rounded first to two decimals (half away from zero, as the user would read
// it) and then to a whole number (half to even). Nothing when it does not fit 32 bits.
std::optional<qint32> WholeGain(double gain);

// The message shown when the inputs make the calculation impossible.
inline const QString CalculationInputMessage =
    QStringLiteral("Please input the Frequency and Time constants T'do and Texc");
inline const QString PidSettingsTitle = QStringLiteral("PID Settings");

} // namespace tarn::screens::pid
