// Which regulator an upgrade backup belongs to, as the regulator names itself in its
// identity reply. Regulators tell no serial number: two units of the same model, style
// number and firmware look alike, so a backup is never put into a unit on its name
// alone, only with the engineer's answer.
#pragma once

#include <QString>

namespace tarn::link {

struct UpgradeUnit {
    QString model;       // the model line without "Model:", e.g. "Tarn Q750-A"
    QString styleNumber; // the text behind "Style Number:"
    QString firmware;    // the text behind the first "VER ", e.g. "1.06.02 PC.01"

    // A unit that named its model; the restore rules depend on it.
    bool named() const { return !model.isEmpty(); }
    // The "-A" variant, whose restore leaves out a few items.
    bool isModelA() const;
    // Model and style number: what an upgrade does not change.
    bool sameModel(const UpgradeUnit& other) const
    {
        return model == other.model && styleNumber == other.styleNumber;
    }
    bool operator==(const UpgradeUnit&) const = default;
};

// Longest identity text kept: the regulator's lines are far shorter.
inline constexpr int UpgradeUnitTextLimit = 64;

// The unit an identity reply names; fields the reply lacks stay empty. Only printable
// ASCII is kept, at most UpgradeUnitTextLimit characters a field, so that the texts can
// stand on one line of the backup file.
UpgradeUnit ParseUpgradeUnit(const QString& reply);

// "Tarn Q750-A, style Q750-100, firmware 1.06.02 PC.01", as the engineer is shown it.
QString DescribeUnit(const UpgradeUnit& unit);

} // namespace tarn::link
