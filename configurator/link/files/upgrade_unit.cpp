/*
 * Reads a regulator's identity reply into an UpgradeUnit and turns one back into a line for the
 * engineer. ParseUpgradeUnit scans the reply line by line and takes the first model, style number
 * and firmware it meets. Each passes through cleanText, so that it fits one line of the backup
 * file.
 */
#include "configurator/link/files/upgrade_unit.h"

#include <QStringList>

namespace tarn::link {
namespace {

const QString ModelText = QStringLiteral("Tarn Q750");
const QString ModelAText = QStringLiteral("Tarn Q750-A");

// Printable ASCII only, trimmed and cut to the limit: a reply is the regulator's (or a
// line fault's) and goes into a file and a message box.
QString cleanText(const QString& text)
{
    QString out;
    for (QChar ch : text)
        if (ch.unicode() >= 0x20 && ch.unicode() < 0x7F)
            out += ch;
    // Trimmed again after the cut, since cutting at the limit can leave a blank at the end, which
    // the backup parser refuses.
    return out.trimmed().left(UpgradeUnitTextLimit).trimmed();
}

} // namespace

bool UpgradeUnit::isModelA() const
{
    return model.contains(ModelAText);
}

UpgradeUnit ParseUpgradeUnit(const QString& reply)
{
    UpgradeUnit unit;
    const QString modelLabel = QStringLiteral("Model:");
    const QString styleLabel = QStringLiteral("Style Number:");
    const QString versionLabel = QStringLiteral("VER ");
    for (const QString& line : reply.split(QLatin1Char('\n'))) {
        // The plain model text also appears inside the -A model text, so both variants match here.
        // Once a model is taken, later lines fall through to the style and firmware checks.
        if (unit.model.isEmpty() && line.contains(ModelText)) {
            const qsizetype label = line.indexOf(modelLabel);
            unit.model = cleanText(label >= 0 ? line.mid(label + modelLabel.size()) : line);
        } else if (const qsizetype at = line.indexOf(styleLabel); unit.styleNumber.isEmpty() && at >= 0) {
            unit.styleNumber = cleanText(line.mid(at + styleLabel.size()));
        } else if (const qsizetype ver = line.indexOf(versionLabel); unit.firmware.isEmpty() && ver >= 0) {
            unit.firmware = cleanText(line.mid(ver + versionLabel.size()));
        }
    }
    return unit;
}

QString DescribeUnit(const UpgradeUnit& unit)
{
    QStringList parts{unit.model.isEmpty() ? QStringLiteral("a unit without a model name") : unit.model};
    if (!unit.styleNumber.isEmpty())
        parts << QStringLiteral("style %1").arg(unit.styleNumber);
    if (!unit.firmware.isEmpty())
        parts << QStringLiteral("firmware %1").arg(unit.firmware);
    return parts.join(QStringLiteral(", "));
}

} // namespace tarn::link
