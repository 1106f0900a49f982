/*
 * Turns a version's three numbers into the four text parts of the build information, and joins
 * those parts into the short and full version texts; the fourth part and the data-layout number
 * are constants here, not inputs.
 */
#include "configurator/mainwin/build_info.h"

namespace tarn::mainwin {

namespace {
// The settings data layout this program reads and writes.
constexpr int DataLayoutNumber = 2;
constexpr int FourthPart = 3;

// Pads with zeros to at least two decimal digits: 3 gives "03", 12 stays "12" and 123 stays "123".
QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QChar(u'0'));
}
} // namespace

BuildInfoTexts MakeBuildInfo(int major, int minor, int revision)
{
    return {QString::number(major), twoDigits(minor), twoDigits(revision), twoDigits(FourthPart)};
}

BuildInfoTexts ProgramBuildInfo()
{
    return MakeBuildInfo(TARN_VERSION_MAJOR, TARN_VERSION_MINOR, TARN_VERSION_PATCH);
}

QString ShortVersionText(const BuildInfoTexts& info)
{
    return info[0] + u'.' + info[1] + u'.' + info[2];
}

QString FullVersionText(const BuildInfoTexts& info)
{
    return ShortVersionText(info) + u'.' + info[3] + u'.' + twoDigits(DataLayoutNumber);
}

} // namespace tarn::mainwin
